// The program image the shader assembler hands to the device: one version
// token, then the GLSL body as NUL-terminated text.
#pragma once

#include "kx_d3d8.h"

#include <cstring>
#include <string>
#include <vector>

constexpr int kShaderVertexConstants = 96;

inline std::vector<unsigned char> kxMakeShaderImage(DWORD version, const std::string& glsl) {
    std::vector<unsigned char> image(sizeof(DWORD) + glsl.size() + 1, 0);
    memcpy(image.data(), &version, sizeof(DWORD));
    memcpy(image.data() + sizeof(DWORD), glsl.data(), glsl.size());
    return image;
}

inline DWORD kxShaderImageVersion(const DWORD* image) { return image ? image[0] : 0; }

inline std::string kxShaderImageText(const DWORD* image) {
    return image ? std::string(reinterpret_cast<const char*>(image + 1)) : std::string();
}
