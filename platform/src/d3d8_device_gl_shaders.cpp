// Vertex and pixel shaders and the GL programs that carry them out: the GLSL
// around a shader's text, the fixed pipeline's combiner, and the programs kept
// per shaders and combiner states.

#include "d3d8_device_gl.h"

namespace {

// Every program's vertex text starts here. kxToGl takes a clip-space position, shifts xy by
// uTarget.xy times w, scales y by uTarget.z, and maps depth from 0..w to -w..w. For example, z = 0
// becomes -w and z = w stays w.
const char* kVertexHeader = R"(#version 330 core
uniform mat4 uTransform;
uniform vec3 uTarget;
out vec4 vColor;
out vec2 vTex;
out vec2 vTex1;
vec4 kxToGl(vec4 p) {
    // Direct3D pixel centres lie half a pixel up-left of OpenGL's; our targets store row 0 at the top.
    p.xy += uTarget.xy * p.w;
    p.y *= uTarget.z;
    p.z = p.z * 2.0 - p.w;
    return p;
}
)";

// Fixed-pipeline vertex stage: the single texture coordinate feeds both vTex and vTex1, and
// uTransform alone places the vertex, with no lighting computed.
const char* kFixedVertexMain = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
void main() {
    vColor = aColor;
    vTex = aTex;
    vTex1 = aTex;
    gl_Position = kxToGl(uTransform * vec4(aPos, 1.0));
}
)";

// Placed before a vertex shader's own GLSL. It gives four input streams that are copied into
// kxV0..kxV3, 96 constant registers, and output registers with defaults. An output the shader
// never writes yields white diffuse, zero texture coordinates and a position with w = 1. kxRcp
// returns 3.4e38 rather than dividing by zero.
const char* kShaderVertexPrologue = R"(layout(location = 0) in vec4 kxIn0;
layout(location = 1) in vec4 kxIn1;
layout(location = 2) in vec4 kxIn2;
layout(location = 3) in vec4 kxIn3;
uniform vec4 kxVsConst[96];
vec4 kxV0, kxV1, kxV2, kxV3;
vec4 kxOPos = vec4(0.0, 0.0, 0.0, 1.0);
vec4 kxOD0 = vec4(1.0);
vec4 kxOD1 = vec4(0.0);
vec4 kxOT0 = vec4(0.0), kxOT1 = vec4(0.0), kxOT2 = vec4(0.0), kxOT3 = vec4(0.0);
float kxRcp(float x) { return x == 0.0 ? 3.4e38 : 1.0 / x; }
)";

// Follows the shader's GLSL, which must define kxVertexMain. Only oPos, oD0 (clamped to 0..1), and
// the xy of oT0 and oT1 reach the fragment stage.
const char* kShaderVertexMain = R"(void main() {
    kxV0 = kxIn0; kxV1 = kxIn1; kxV2 = kxIn2; kxV3 = kxIn3;
    kxVertexMain();
    vColor = clamp(kxOD0, 0.0, 1.0);
    vTex = kxOT0.xy;
    vTex1 = kxOT1.xy;
    gl_Position = kxToGl(kxOPos);
}
)";

// Shared fragment text. findProgram replaces KX_TEXTURE_INFO with a constant uTexInfo table and
// KX_ALPHA_TEST with kAlphaTest or nothing, so both placeholders must stay in this string. A stage
// without a texture samples as opaque white, and one whose texture format has no alpha gets alpha
// 1. kxCompare passes for 0 and for any code it does not list, and fails every fragment for 1.
const char* kFragmentHeader = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
in vec2 vTex1;
out vec4 fragColor;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
KX_TEXTURE_INFO
uniform ivec2 uAlphaTest; // function, reference
vec4 kxSampleWith(sampler2D s, int stage, vec2 uv) {
    if (uTexInfo[stage].x < 0.5) return vec4(1.0);
    vec4 c = texture(s, uv);
    if (uTexInfo[stage].y > 0.5) c.a = 1.0;
    return c;
}
vec4 kxSample0(vec2 uv) { return kxSampleWith(uTex0, 0, uv); }
vec4 kxSample1(vec2 uv) { return kxSampleWith(uTex1, 1, uv); }
vec4 kxSample2(vec2 uv) { return kxSampleWith(uTex2, 2, uv); }
vec4 kxSample3(vec2 uv) { return kxSampleWith(uTex3, 3, uv); }
bool kxCompare(int f, int a, int r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void kxOutput(vec4 c) {
    c = clamp(c, 0.0, 1.0);
KX_ALPHA_TEST    fragColor = c;
}
)";

// Only a program that may drop fragments holds the test: llvmpipe shades a
// program that can discard by a slower path (a sixth more CPU for a
// picture fitted over the window), even where the test is off.
const char* kAlphaTest =
    "    if (uAlphaTest.x != 0 && !kxCompare(uAlphaTest.x, int(c.a * 255.0 + 0.5), uAlphaTest.y)) discard;\n";

// Fixed-pipeline combiner, reading the uColorOp and other arrays that findProgram writes as GLSL
// constants just before this text. kxArg keeps the low four bits: 0 picks the vertex colour, 2 the
// stage's texel, 3 uTextureFactor, and anything else the running result. kxOp treats an unlisted
// op as a multiply. A colour op of 1 ends the loop, and an alpha op of 1 keeps the previous alpha.
// Both stages sample at vTex.
const char* kFixedFragmentMain = R"(uniform vec4 uTextureFactor;
vec4 kxArg(int a, vec4 tex, vec4 current) {
    a = a & 15;
    if (a == 0) return vColor;
    if (a == 2) return tex;
    if (a == 3) return uTextureFactor;
    return current;
}
vec4 kxOp(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(2.0 * a1 * a2, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    return a1 * a2;
}
void main() {
    vec4 texel[2];
    texel[0] = kxSample0(vTex);
    texel[1] = kxSample1(vTex);
    vec4 current = vColor;
    for (int s = 0; s < 2; ++s) {
        if (uColorOp[s] == 1) break;
        vec3 rgb = kxOp(uColorOp[s], kxArg(uColorArg1[s], texel[s], current), kxArg(uColorArg2[s], texel[s], current)).rgb;
        float a = current.a;
        if (uAlphaOp[s] != 1)
            a = kxOp(uAlphaOp[s], kxArg(uAlphaArg1[s], texel[s], current), kxArg(uAlphaArg2[s], texel[s], current)).a;
        current = vec4(rgb, a);
    }
    kxOutput(current);
}
)";

// Placed before a pixel shader's GLSL, which must define kxPixelMain returning the colour. Its
// eight constant registers match the bound that SetPixelShaderConstant checks.
const char* kShaderFragmentPrologue = R"(uniform vec4 kxPsConst[8];
vec4 kxT0, kxT1, kxT2, kxT3;
vec4 kxColor0, kxColor1;
float kxRcp(float x) { return x == 0.0 ? 3.4e38 : 1.0 / x; }
)";

const char* kShaderFragmentMain = R"(void main() {
    // Texture coordinate set 1 comes from the vertex shader's oT1 (the fixed
    // pipeline repeats set 0 there); sets 2 and 3 repeat set 0.
    kxT0 = vec4(vTex, 0.0, 1.0); kxT1 = vec4(vTex1, 0.0, 1.0); kxT2 = kxT0; kxT3 = kxT0;
    kxColor0 = vColor; kxColor1 = vec4(0.0);
    kxOutput(kxPixelMain());
}
)";

// Returns 0 on a failed compile, after printing at most 1023 characters of the log. findProgram
// then links nothing, and GL ignores glDeleteShader on 0.
GLuint compileShader(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        fprintf(stderr, "GL shader compile failed: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

namespace KXGL {

// Uses two bits per stage: bit 2s marks a bound texture and bit 2s+1 an X8R8G8B8 one, whose alpha
// the shader forces to 1. For example, such a texture at stage 1 gives 0x4 | 0x8 = 0xC.
DWORD textureBitsOf(IDirect3DTexture8* const* textures) {
    DWORD bits = 0;
    for (int stage = 0; stage < kStages; ++stage) {
        if (textures[stage]) {
            bits |= DWORD(1) << (2 * stage);
            if (textures[stage]->format == D3DFMT_X8R8G8B8) {
                bits |= DWORD(2) << (2 * stage);
            }
        }
    }
    return bits;
}

// Programs are specialised to the stages that hold a texture, so a fragment
// samples only what the draw really uses, and to whether it alpha-tests.
Program* findProgram(KXGLDeviceState* gl, DWORD vertexShader, DWORD pixelShader, const DWORD (*stageStates)[32],
                     DWORD textureBits, bool alphaTest) {
    // Handles below kFirstVertexShaderHandle are vertex formats rather than shaders, and they all
    // share the fixed vertex text under key 0.
    DWORD vs = vertexShader >= kFirstVertexShaderHandle ? vertexShader : 0;
    DWORD ps = pixelShader;
    if (!ps) {
        // The fixed pipeline samples stages 0 and 1 and stops at the first
        // disabled stage: textures bound past it change nothing drawn, and
        // would otherwise each cost a program of their own.
        DWORD sampled = 0;
        // Example: with stage 0 modulating and stage 1 disabled, sampled is 3, so the texture bits
        // for stages 1 to 3 are cleared and the key matches the one with nothing bound there.
        for (int stage = 0; stage < 2 && (stageStates[stage][D3DTSS_COLOROP] & 0xFF) != D3DTOP_DISABLE; ++stage) {
            sampled |= DWORD(3) << (2 * stage);
        }
        textureBits &= sampled;
    }
    // With a pixel shader the combiner words stay zero, so stage states do not split pixel-shader
    // programs.
    ProgramKey key{vs, ps, {0, 0}, textureBits, alphaTest};
    std::string combiner;
    if (!ps) {
        // Stage values: op, arg1, arg2, alpha op, alpha arg1, alpha arg2.
        static const D3DTEXTURESTAGESTATETYPE kinds[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                          D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
        static const char* names[6] = {"uColorOp", "uColorArg1", "uColorArg2",
                                       "uAlphaOp", "uAlphaArg1", "uAlphaArg2"};
        // Each of the six values is cut to a byte and packed at bit 8k of one 64-bit word per
        // stage. The key therefore holds exactly what the generated constants hold.
        for (int k = 0; k < 6; ++k) {
            DWORD a = stageStates[0][kinds[k]] & 0xFF;
            DWORD b = stageStates[1][kinds[k]] & 0xFF;
            key.combiner[0] |= uint64_t(a) << (8 * k);
            key.combiner[1] |= uint64_t(b) << (8 * k);
            combiner += "const int " + std::string(names[k]) + "[2] = int[2](" + std::to_string(a) + ", " +
                        std::to_string(b) + ");\n";
        }
    }
    auto found = gl->programs.find(key);
    // A failed build is cached with name 0, so later lookups with the same key get nullptr without
    // compiling again.
    if (found != gl->programs.end()) {
        return found->second.name ? &found->second : nullptr;
    }
    std::string vertexSource = kVertexHeader;
    if (vs) {
        vertexSource += kShaderVertexPrologue + gl->shaders[vs].glsl + kShaderVertexMain;
    } else {
        vertexSource += kFixedVertexMain;
    }
    // Example: textureBits 0x1 gives vec2(1.0, 0.0) for stage 0 and vec2(0.0, 0.0) for stages 1 to
    // 3.
    std::string textureInfo = "const vec2 uTexInfo[4] = vec2[4](";  // x: a texture is set, y: its format has no alpha
    for (int stage = 0; stage < kStages; ++stage) {
        textureInfo += std::string(stage ? ", " : "") + "vec2(" + ((textureBits >> (2 * stage)) & 1 ? "1.0" : "0.0") +
                       ", " + ((textureBits >> (2 * stage)) & 2 ? "1.0" : "0.0") + ")";
    }
    textureInfo += ");";
    std::string fragmentSource = kFragmentHeader;
    // Each placeholder must appear in kFragmentHeader for these replace calls to work.
    fragmentSource.replace(fragmentSource.find("KX_TEXTURE_INFO"), strlen("KX_TEXTURE_INFO"), textureInfo);
    fragmentSource.replace(fragmentSource.find("KX_ALPHA_TEST"), strlen("KX_ALPHA_TEST"), alphaTest ? kAlphaTest : "");
    if (ps) {
        fragmentSource += kShaderFragmentPrologue + gl->shaders[ps].glsl + kShaderFragmentMain;
    } else {
        // The combiner constants must come before kFixedFragmentMain, which reads them.
        fragmentSource += combiner + kFixedFragmentMain;
    }
    Program program;
    // Counts every build attempt, including those that fail.
    ++gStatistics.programsBuilt;
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    // A compile or link failure leaves program.name at 0, which is cached below as a failure.
    if (vertex && fragment) {
        program.name = glCreateProgram();
        glAttachShader(program.name, vertex);
        glAttachShader(program.name, fragment);
        glLinkProgram(program.name);
        GLint ok = 0;
        glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program.name);
            program.name = 0;
        }
    }
    // The shader objects are released whether or not linking succeeded; deleting 0 after a failed
    // compile does nothing.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (program.name) {
        GLuint p = program.name;
        // glGetUniformLocation gives -1 for a uniform the program lacks, such as kxVsConst in the
        // fixed pipeline.
        program.transform = glGetUniformLocation(p, "uTransform");
        program.target = glGetUniformLocation(p, "uTarget");
        program.alphaTest = glGetUniformLocation(p, "uAlphaTest");
        program.textureFactor = glGetUniformLocation(p, "uTextureFactor");
        program.vsConst = glGetUniformLocation(p, "kxVsConst");
        program.psConst = glGetUniformLocation(p, "kxPsConst");
        // Leaves this program current, because glUniform1i writes to the bound program. Sampler
        // uTexN is tied to texture unit N.
        glUseProgram(p);
        const char* samplerNames[kStages] = {"uTex0", "uTex1", "uTex2", "uTex3"};
        for (int stage = 0; stage < kStages; ++stage) {
            glUniform1i(glGetUniformLocation(p, samplerNames[stage]), stage);
        }
    }
    gl->programs[key] = program;
    // Returns the cached entry, or nullptr when the build failed.
    return program.name ? &gl->programs[key] : nullptr;
}

} // namespace KXGL

namespace {

// Builds and caches the program a new shader would get with the current stage states, textures and
// alpha-test setting. A shader whose GLSL does not compile or link is thus refused at creation
// instead of at draw time. A pixel shader is paired with a vertex-format value in place of a
// vertex shader.
bool validateProgramText(KXGLDeviceState* gl, DWORD vs, DWORD ps) {
    return findProgram(gl, vs ? vs : D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, ps, gl->stageStates,
                       textureBitsOf(gl->textures), alphaTestDrops(gl->renderStates)) != nullptr;
}

} // namespace

HRESULT IDirect3DDevice8::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                             DWORD usage) {
    (void)usage;
    // Only vertex shader version 1.1 is accepted.
    if (!declaration || !function || !handle || kxShaderImageVersion(function) != D3DVS_VERSION(1, 1)) {
        return D3DERR_INVALIDCALL;
    }
    ShaderRecord record;
    record.glsl = kxShaderImageText(function);
    // Copies the declaration up to, but not including, its D3DVSD_END terminator.
    for (const DWORD* token = declaration; *token != D3DVSD_END(); ++token) {
        record.declaration.push_back(*token);
    }
    // The counter is not rolled back on failure, so the next CreateVertexShader does not reuse a
    // refused id.
    DWORD id = gl->nextVertexShader++;
    gl->shaders[id] = record;
    // The record must already be in gl->shaders, since findProgram reads its GLSL from there.
    if (!validateProgramText(gl, id, 0)) {
        gl->shaders.erase(id);
        return D3DERR_INVALIDCALL;
    }
    *handle = id;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD handle) {
    // Values below kFirstVertexShaderHandle are vertex formats and pass unchecked.
    if (handle >= kFirstVertexShaderHandle && !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    gl->vertexShader = handle;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeleteVertexShader(DWORD handle) {
    if (handle < kFirstVertexShaderHandle || !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    replayRecorded(gl);  // recorded draws may still use it
    gl->shaders.erase(handle);
    // Drops every cached program built with this shader, including cached failures;
    // glDeleteProgram ignores their name 0.
    for (auto it = gl->programs.begin(); it != gl->programs.end();) {
        if (it->first.vertexShader == handle) {
            glDeleteProgram(it->second.name);
            it = gl->programs.erase(it);
        } else {
            ++it;
        }
    }
    // Later draws then fall back to the fixed vertex pipeline.
    if (gl->vertexShader == handle) {
        gl->vertexShader = 0;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
    // Each register holds four floats, so reg 4 with count 2 copies 32 bytes into registers 4 and
    // 5.
    if (!data || reg + count > kShaderVertexConstants) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(gl->vsConst[reg], data, count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreatePixelShader(const DWORD* function, DWORD* handle) {
    // Only pixel shader version 1.4 is accepted.
    if (!function || !handle || kxShaderImageVersion(function) != D3DPS_VERSION(1, 4)) {
        return D3DERR_INVALIDCALL;
    }
    ShaderRecord record;
    record.pixel = true;
    record.glsl = kxShaderImageText(function);
    DWORD id = gl->nextPixelShader++;
    gl->shaders[id] = record;
    if (!validateProgramText(gl, 0, id)) {
        gl->shaders.erase(id);
        return D3DERR_INVALIDCALL;
    }
    *handle = id;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetPixelShader(DWORD handle) {
    // 0 selects the fixed combiner.
    if (handle && !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    gl->pixelShader = handle;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeletePixelShader(DWORD handle) {
    // Handles at or above kFirstVertexShaderHandle belong to vertex shaders and are refused here.
    if (handle == 0 || handle >= kFirstVertexShaderHandle || !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    replayRecorded(gl);  // recorded draws may still use it
    gl->shaders.erase(handle);
    for (auto it = gl->programs.begin(); it != gl->programs.end();) {
        if (it->first.pixelShader == handle) {
            glDeleteProgram(it->second.name);
            it = gl->programs.erase(it);
        } else {
            ++it;
        }
    }
    if (gl->pixelShader == handle) {
        gl->pixelShader = 0;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
    // Allows eight registers, the size of kxPsConst in the generated GLSL.
    if (!data || reg + count > 8) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(gl->psConst[reg], data, count * 4 * sizeof(float));
    return D3D_OK;
}
