// A shader program: an optional pixel shader and an optional vertex shader on
// the device, and whether its builder finished making it.
#pragma once

#include <cstdint>

namespace KX {

class VertexShaderDX8 {
public:
    uint32_t handle = 0;
    bool valid = false;
};

class VertexShader : public VertexShaderDX8 {};

class ShaderProgramDX8 {
public:
    virtual ~ShaderProgramDX8() = default;
    uint32_t pixelShader = 0;
    bool pixelShaderValid = false;
    VertexShader vertexShader;
};

class ShaderProgram : public ShaderProgramDX8 {
public:
    bool ready = false;
};

} // namespace KX
