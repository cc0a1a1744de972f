// The Direct3D 8 device of kx_d3d8.h on OpenGL 3.3 core. The header lists the
// differences from Direct3D that this file settles.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "kx_d3d8.h"

#include "d3d8_texture_formats.h"
#include "kx_platform.h"
#include "shader_image.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStages = 4;
constexpr DWORD kFirstVertexShaderHandle = 0x10000;

DWORD gRefusedDeviceFlags = 0;
bool gOutOfVideoMemory = false;
HRESULT gSimulatedCooperativeLevel = D3D_OK;

struct ShaderRecord {
    bool pixel = false;
    std::string glsl;
    std::vector<DWORD> declaration;
};

// Programs are chosen by the shaders bound and, without a pixel shader, by the
// texture-stage combiner states, which are compiled in as constants.
struct ProgramKey {
    DWORD vertexShader;
    DWORD pixelShader;
    uint64_t combiner[2];
    bool operator<(const ProgramKey& o) const {
        if (vertexShader != o.vertexShader) return vertexShader < o.vertexShader;
        if (pixelShader != o.pixelShader) return pixelShader < o.pixelShader;
        if (combiner[0] != o.combiner[0]) return combiner[0] < o.combiner[0];
        return combiner[1] < o.combiner[1];
    }
};

struct Program {
    GLuint name = 0;
    GLint transform = -1;
    GLint target = -1;
    GLint texInfo = -1;
    GLint alphaTest = -1;
    GLint textureFactor = -1;
    GLint vsConst = -1;
    GLint psConst = -1;
};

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

const char* kShaderVertexMain = R"(void main() {
    kxV0 = kxIn0; kxV1 = kxIn1; kxV2 = kxIn2; kxV3 = kxIn3;
    kxVertexMain();
    vColor = clamp(kxOD0, 0.0, 1.0);
    vTex = kxOT0.xy;
    vTex1 = kxOT1.xy;
    gl_Position = kxToGl(kxOPos);
}
)";

const char* kFragmentHeader = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
in vec2 vTex1;
out vec4 fragColor;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
uniform vec2 uTexInfo[4]; // x: a texture is set, y: its format has no alpha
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
    if (uAlphaTest.x != 0 && !kxCompare(uAlphaTest.x, int(c.a * 255.0 + 0.5), uAlphaTest.y)) discard;
    fragColor = c;
}
)";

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

GLenum blendFactor(DWORD value) {
    switch (value) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum compareFunc(DWORD value) {
    switch (value) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum stencilOp(DWORD value) {
    switch (value) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum addressMode(DWORD value) {
    switch (value) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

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

struct KXGLDeviceState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    D3DPRESENT_PARAMETERS present{};
    GLuint vao = 0;
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint streamBuffer = 0;
    GLuint samplers[kStages] = {};

    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* autoDepth = nullptr;
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* depth = nullptr;

    DWORD renderStates[256] = {};
    DWORD stageStates[kStages][32] = {};
    IDirect3DTexture8* textures[kStages] = {};
    D3DMATRIX view{};
    D3DMATRIX projection{};

    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    IDirect3DIndexBuffer8* indices = nullptr;
    UINT baseVertex = 0;
    DWORD vertexShader = 0;
    DWORD pixelShader = 0;
    float vsConst[kShaderVertexConstants][4] = {};
    float psConst[8][4] = {};

    std::map<DWORD, ShaderRecord> shaders;
    DWORD nextPixelShader = 1;
    DWORD nextVertexShader = kFirstVertexShaderHandle;
    std::map<ProgramKey, Program> programs;
    bool inScene = false;
};

ULONG D3DUnknown::Release() {
    ULONG left = --mRefs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// ---------------------------------------------------------------- resources

IDirect3DSurface8::IDirect3DSurface8(IDirect3DDevice8* owner, IDirect3DTexture8* tex, D3DFORMAT fmt, UINT w, UINT h)
    : device(owner), texture(tex), format(fmt), width(w), height(h) {
    if (texture) {
        texture->AddRef();
    }
}

IDirect3DSurface8::~IDirect3DSurface8() {
    if (texture) {
        texture->Release();
    }
    if (renderbuffer) {
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = format;
    desc->Usage = texture ? texture->usage : D3DUSAGE_RENDERTARGET;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
}

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* owner, UINT w, UINT h, UINT levelCount, DWORD use,
                                     D3DFORMAT fmt, D3DPOOL p)
    : device(owner), width(w), height(h), levels(levelCount), usage(use), format(fmt), pool(p) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (UINT level = 0; level < levels; ++level) {
        GLsizei lw = static_cast<GLsizei>(width >> level ? width >> level : 1);
        GLsizei lh = static_cast<GLsizei>(height >> level ? height >> level : 1);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, lw, lh, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glBindTexture(GL_TEXTURE_2D, 0);
}

IDirect3DTexture8::~IDirect3DTexture8() {
    delete[] lockBits;
    glDeleteTextures(1, &name);
}

HRESULT IDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface || level != 0) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new IDirect3DSurface8(device, this, format, width, height);
    return D3D_OK;
}

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = format;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Width = width >> level ? width >> level : 1;
    desc->Height = height >> level ? height >> level : 1;
    return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    (void)flags;
    if (!locked || level >= levels || lockBits || rect) {
        return D3DERR_INVALIDCALL;
    }
    UINT w = width >> level ? width >> level : 1;
    UINT h = height >> level ? height >> level : 1;
    int pitch = 0;
    size_t size = 0;
    KXP::lockedLayout(format, w, h, pitch, size);
    lockBits = new unsigned char[size]();
    lockLevel = level;
    locked->Pitch = pitch;
    locked->pBits = lockBits;
    return D3D_OK;
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) {
    if (!lockBits || level != lockLevel) {
        return D3DERR_INVALIDCALL;
    }
    GLsizei w = static_cast<GLsizei>(width >> level ? width >> level : 1);
    GLsizei h = static_cast<GLsizei>(height >> level ? height >> level : 1);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Luminance and block-compressed levels are stored as BGRA like the rest.
    unsigned char* converted = nullptr;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) {
        converted = new unsigned char[size_t(w) * h * 4];
        KXP::convertToBgra(format, lockBits, UINT(w), UINT(h), converted);
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    converted ? converted : lockBits);
    delete[] converted;
    glBindTexture(GL_TEXTURE_2D, 0);
    delete[] lockBits;
    lockBits = nullptr;
    return D3D_OK;
}

IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(UINT len, DWORD use, DWORD format)
    : length(len), usage(use), fvf(format), bytes(new BYTE[len ? len : 1]()) {
    glGenBuffers(1, &name);
}

IDirect3DVertexBuffer8::~IDirect3DVertexBuffer8() {
    glDeleteBuffers(1, &name);
    delete[] bytes;
}

HRESULT IDirect3DVertexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    (void)flags; // the bytes reach the GPU per draw in a freshly orphaned buffer, so a discard is free
    if (!data || offset > length || (size && offset + size > length)) {
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *data = bytes + offset;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer8::Unlock() {
    locked = false;
    return D3D_OK;
}

IDirect3DIndexBuffer8::IDirect3DIndexBuffer8(UINT len, D3DFORMAT fmt)
    : length(len), format(fmt), bytes(new BYTE[len ? len : 1]()) {
    glGenBuffers(1, &name);
}

IDirect3DIndexBuffer8::~IDirect3DIndexBuffer8() {
    glDeleteBuffers(1, &name);
    delete[] bytes;
}

HRESULT IDirect3DIndexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    (void)flags;
    if (!data || offset > length || (size && offset + size > length)) {
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *data = bytes + offset;
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer8::Unlock() {
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    locked = false;
    // Index data is static: it goes to the GPU once, here.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, length, bytes, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return D3D_OK;
}

// ---------------------------------------------------------------- Direct3D object

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !KXP::ensureVideo()) {
        return nullptr;
    }
    return new IDirect3D8;
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (!mode || adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    SDL_DisplayMode sdlMode;
    if (SDL_GetDesktopDisplayMode(0, &sdlMode) != 0) {
        return D3DERR_NOTAVAILABLE;
    }
    mode->Width = static_cast<UINT>(sdlMode.w);
    mode->Height = static_cast<UINT>(sdlMode.h);
    mode->RefreshRate = static_cast<UINT>(sdlMode.refresh_rate);
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    (void)type;
    if (!caps || adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps->MaxVertexShaderConst = kShaderVertexConstants;
    caps->PixelShaderVersion = D3DPS_VERSION(1, 4);
    return D3D_OK;
}

HRESULT IDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    (void)type;
    (void)adapterFormat;
    (void)resourceType;
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        return checkFormat == D3DFMT_D24S8 || checkFormat == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return checkFormat == D3DFMT_A8R8G8B8 || checkFormat == D3DFMT_X8R8G8B8 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

namespace {

IDirect3DSurface8* makeRenderbuffer(IDirect3DDevice8* device, D3DFORMAT format, UINT width, UINT height) {
    auto* surface = new IDirect3DSurface8(device, nullptr, format, width, height);
    glGenRenderbuffers(1, &surface->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
    GLenum storage = GL_RGBA8;
    if (format == D3DFMT_D24S8) {
        storage = GL_DEPTH24_STENCIL8;
    } else if (format == D3DFMT_D16) {
        storage = GL_DEPTH_COMPONENT16;
    }
    glRenderbufferStorage(GL_RENDERBUFFER, storage, static_cast<GLsizei>(width ? width : 1),
                          static_cast<GLsizei>(height ? height : 1));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return surface;
}

void attachColour(GLenum framebuffer, IDirect3DSurface8* surface) {
    if (surface && surface->texture) {
        glFramebufferTexture2D(framebuffer, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->texture->name, 0);
    } else {
        glFramebufferRenderbuffer(framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  surface ? surface->renderbuffer : 0);
    }
}

void attachDepth(GLenum framebuffer, IDirect3DSurface8* surface) {
    glFramebufferRenderbuffer(framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (!surface) {
        return;
    }
    GLenum point = surface->format == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, surface->renderbuffer);
}

void setDefaultStates(KXGLDeviceState* gl) {
    memset(gl->renderStates, 0, sizeof(gl->renderStates));
    gl->renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    gl->renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    gl->renderStates[D3DRS_ZWRITEENABLE] = TRUE;
    gl->renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    gl->renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    gl->renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    gl->renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    gl->renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    gl->renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    gl->renderStates[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    gl->renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    gl->renderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    gl->renderStates[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    gl->renderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    gl->renderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    gl->renderStates[D3DRS_LIGHTING] = TRUE;
    gl->renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    for (int stage = 0; stage < kStages; ++stage) {
        DWORD* s = gl->stageStates[stage];
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
}

void applyAllStates(IDirect3DDevice8* device) {
    KXGLDeviceState* gl = device->gl;
    DWORD states[256];
    memcpy(states, gl->renderStates, sizeof(states));
    for (DWORD i = 0; i < 256; ++i) {
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), states[i]);
    }
    for (int stage = 0; stage < kStages; ++stage) {
        DWORD values[32];
        memcpy(values, gl->stageStates[stage], sizeof(values));
        for (DWORD i = 0; i < 32; ++i) {
            device->SetTextureStageState(static_cast<DWORD>(stage), static_cast<D3DTEXTURESTAGESTATETYPE>(i),
                                         values[i]);
        }
    }
}

void rebuildBackBuffer(IDirect3DDevice8* device) {
    KXGLDeviceState* gl = device->gl;
    if (gl->backBuffer) {
        gl->backBuffer->Release();
    }
    if (gl->autoDepth) {
        gl->autoDepth->Release();
        gl->autoDepth = nullptr;
    }
    UINT w = gl->present.BackBufferWidth ? gl->present.BackBufferWidth : 1;
    UINT h = gl->present.BackBufferHeight ? gl->present.BackBufferHeight : 1;
    gl->backBuffer = makeRenderbuffer(device, D3DFMT_X8R8G8B8, w, h);
    if (gl->present.EnableAutoDepthStencil) {
        gl->autoDepth = makeRenderbuffer(device, gl->present.AutoDepthStencilFormat, w, h);
    }
    device->SetRenderTarget(gl->backBuffer, gl->autoDepth);
}

} // namespace

HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
    (void)type;
    if (!device || !parameters || adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (gRefusedDeviceFlags & behaviourFlags) {
        return D3DERR_NOTAVAILABLE;
    }
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* sdl = KXP::sdlWindow(window);
    if (!sdl) {
        return D3DERR_INVALIDCALL;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        fprintf(stderr, "OpenGL 3.3 core context not available: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(sdl, context);
    SDL_GL_SetSwapInterval(0);

    auto* state = new KXGLDeviceState;
    state->window = sdl;
    state->context = context;
    state->present = *parameters;
    glGenVertexArrays(1, &state->vao);
    glGenFramebuffers(1, &state->drawFramebuffer);
    glGenFramebuffers(1, &state->readFramebuffer);
    glGenBuffers(1, &state->streamBuffer);
    glGenSamplers(kStages, state->samplers);
    auto* created = new IDirect3DDevice8(state);
    setDefaultStates(state);
    applyAllStates(created);
    rebuildBackBuffer(created);
    *device = created;
    return D3D_OK;
}

// ---------------------------------------------------------------- device

IDirect3DDevice8::IDirect3DDevice8(KXGLDeviceState* state) : gl(state) {}

IDirect3DDevice8::~IDirect3DDevice8() {
    SDL_GL_MakeCurrent(gl->window, gl->context);
    for (int stage = 0; stage < kStages; ++stage) {
        SetTexture(static_cast<DWORD>(stage), nullptr);
    }
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
    if (gl->target) {
        gl->target->Release();
    }
    if (gl->depth) {
        gl->depth->Release();
    }
    if (gl->backBuffer) {
        gl->backBuffer->Release();
    }
    if (gl->autoDepth) {
        gl->autoDepth->Release();
    }
    for (auto& entry : gl->programs) {
        glDeleteProgram(entry.second.name);
    }
    glDeleteSamplers(kStages, gl->samplers);
    glDeleteBuffers(1, &gl->streamBuffer);
    glDeleteFramebuffers(1, &gl->drawFramebuffer);
    glDeleteFramebuffers(1, &gl->readFramebuffer);
    glDeleteVertexArrays(1, &gl->vao);
    SDL_GL_MakeCurrent(gl->window, nullptr);
    SDL_GL_DeleteContext(gl->context);
    delete gl;
}

HRESULT IDirect3DDevice8::TestCooperativeLevel() { return gSimulatedCooperativeLevel; }

HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (!parameters) {
        return D3DERR_INVALIDCALL;
    }
    if (gSimulatedCooperativeLevel == D3DERR_DEVICELOST) {
        return D3DERR_DEVICELOST;
    }
    gSimulatedCooperativeLevel = D3D_OK;
    gl->present = *parameters;
    // A reset device starts from the default states, as Direct3D's does.
    setDefaultStates(gl);
    applyAllStates(this);
    for (int stage = 0; stage < kStages; ++stage) {
        SetTexture(static_cast<DWORD>(stage), nullptr);
    }
    SetPixelShader(0);
    rebuildBackBuffer(this);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirty) {
    (void)source;
    (void)dest;
    (void)overrideWindow;
    (void)dirty;
    if (gSimulatedCooperativeLevel != D3D_OK) {
        return D3DERR_DEVICELOST;
    }
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(gl->window, &width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    attachColour(GL_READ_FRAMEBUFFER, gl->backBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Our back buffer keeps row 0 at the top; the window's row 0 is at the bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(gl->backBuffer->width), static_cast<GLint>(gl->backBuffer->height), 0,
                      height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(gl->window);
    DWORD mask = gl->renderStates[D3DRS_COLORWRITEENABLE];
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps) {
    IDirect3D8 d3d;
    return d3d.GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
}

HRESULT IDirect3DDevice8::BeginScene() {
    if (gl->inScene) {
        return D3DERR_INVALIDCALL;
    }
    gl->inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::EndScene() {
    if (!gl->inScene) {
        return D3DERR_INVALIDCALL;
    }
    gl->inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil) {
    (void)count;
    (void)rects; // callers clear whole targets
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    }
    bool hasDepth = gl->depth != nullptr;
    bool hasStencil = hasDepth && gl->depth->format == D3DFMT_D24S8;
    if ((flags & D3DCLEAR_ZBUFFER) && hasDepth) {
        bits |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(z);
    }
    if ((flags & D3DCLEAR_STENCIL) && hasStencil) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth) {
        return D3DERR_INVALIDCALL;
    }
    if (bits) {
        glClear(bits);
    }
    DWORD mask = gl->renderStates[D3DRS_COLORWRITEENABLE];
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    glDepthMask(gl->renderStates[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glStencilMask(gl->renderStates[D3DRS_STENCILWRITEMASK] & 0xFF);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture) {
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        !KXP::isTextureFormatSupported(format) ||
        ((usage & D3DUSAGE_RENDERTARGET) && format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)) {
        return D3DERR_INVALIDCALL;
    }
    if (levels == 0) {
        levels = 1;
        for (UINT size = width > height ? width : height; size > 1; size >>= 1) {
            ++levels;
        }
    }
    if ((usage & D3DUSAGE_RENDERTARGET) && levels != 1) {
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) && gOutOfVideoMemory) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = new IDirect3DTexture8(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
    (void)multiSample;
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (width == 0 || height == 0 || (format != D3DFMT_D24S8 && format != D3DFMT_D16)) {
        return D3DERR_INVALIDCALL;
    }
    if (gOutOfVideoMemory) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *surface = makeRenderbuffer(this, format, width, height);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer8** buffer) {
    (void)pool;
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = length ? new IDirect3DVertexBuffer8(length, usage, fvf) : nullptr;
    return length ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer8** buffer) {
    (void)usage;
    (void)pool;
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    if (length == 0 || format != D3DFMT_INDEX16) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IDirect3DIndexBuffer8(length, format);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    if (!surface || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    *surface = gl->backBuffer;
    if (gl->backBuffer) {
        gl->backBuffer->AddRef();
    }
    return gl->backBuffer ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport || !gl->target) {
        return D3DERR_INVALIDCALL;
    }
    viewport->X = 0;
    viewport->Y = 0;
    viewport->Width = gl->target->width;
    viewport->Height = gl->target->height;
    viewport->MinZ = 0.0f;
    viewport->MaxZ = 1.0f;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = gl->target;
    if (gl->target) {
        gl->target->AddRef();
    }
    return gl->target ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3DDevice8::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = gl->depth;
    if (gl->depth) {
        gl->depth->AddRef();
    }
    return gl->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) {
    if (!target) {
        target = gl->target; // Direct3D 8 keeps the current target when given none
    }
    if (!target) {
        return D3DERR_INVALIDCALL;
    }
    target->AddRef();
    if (depthStencil) {
        depthStencil->AddRef();
    }
    if (gl->target) {
        gl->target->Release();
    }
    if (gl->depth) {
        gl->depth->Release();
    }
    gl->target = target;
    gl->depth = depthStencil;
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    attachColour(GL_FRAMEBUFFER, target);
    attachDepth(GL_FRAMEBUFFER, depthStencil);
    // The viewport follows the target, as a new render target's does in Direct3D.
    glViewport(0, 0, static_cast<GLsizei>(target->width), static_cast<GLsizei>(target->height));
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (static_cast<unsigned>(state) >= 256) {
        return D3DERR_INVALIDCALL;
    }
    DWORD* rs = gl->renderStates;
    rs[state] = value;
    switch (state) {
    case D3DRS_ZENABLE:
        if (value) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        break;
    case D3DRS_ZWRITEENABLE:
        glDepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case D3DRS_ZFUNC:
        glDepthFunc(compareFunc(value));
        break;
    case D3DRS_FILLMODE:
        glPolygonMode(GL_FRONT_AND_BACK,
                      value == D3DFILL_WIREFRAME ? GL_LINE : value == D3DFILL_POINT ? GL_POINT : GL_FILL);
        break;
    case D3DRS_ALPHABLENDENABLE:
        if (value) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        glBlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
        break;
    case D3DRS_CULLMODE:
        // Direct3D culls clockwise or counter-clockwise faces as seen on screen;
        // the y flip of our targets turns the winding around.
        if (value == D3DCULL_CW || value == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            glFrontFace(value == D3DCULL_CCW ? GL_CCW : GL_CW);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        break;
    case D3DRS_STENCILENABLE:
        if (value) {
            glEnable(GL_STENCIL_TEST);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        break;
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
        glStencilFunc(compareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                      rs[D3DRS_STENCILMASK]);
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
        glStencilOp(stencilOp(rs[D3DRS_STENCILFAIL]), stencilOp(rs[D3DRS_STENCILZFAIL]),
                    stencilOp(rs[D3DRS_STENCILPASS]));
        break;
    case D3DRS_STENCILWRITEMASK:
        glStencilMask(value & 0xFF);
        break;
    case D3DRS_COLORWRITEENABLE:
        glColorMask(value & 1, (value >> 1) & 1, (value >> 2) & 1, (value >> 3) & 1);
        break;
    default:
        break; // the rest is read at draw time (alpha test, texture factor) or has no meaning here (lighting)
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || static_cast<unsigned>(state) >= 256) {
        return D3DERR_INVALIDCALL;
    }
    *value = gl->renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStages || static_cast<unsigned>(type) >= 32) {
        return D3DERR_INVALIDCALL;
    }
    DWORD* s = gl->stageStates[stage];
    s[type] = value;
    GLuint sampler = gl->samplers[stage];
    switch (type) {
    case D3DTSS_ADDRESSU:
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(value)));
        break;
    case D3DTSS_ADDRESSV:
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(value)));
        break;
    case D3DTSS_ADDRESSW:
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(value)));
        break;
    case D3DTSS_MAGFILTER:
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, value == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        break;
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER: {
        bool linear = s[D3DTSS_MINFILTER] == D3DTEXF_LINEAR;
        GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        if (s[D3DTSS_MIPFILTER] == D3DTEXF_POINT) {
            filter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (s[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR) {
            filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
        break;
    }
    default:
        break; // combiner states are read at draw time
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DTexture8* texture) {
    if (stage >= kStages) {
        return D3DERR_INVALIDCALL;
    }
    if (texture) {
        texture->AddRef();
    }
    if (gl->textures[stage]) {
        gl->textures[stage]->Release();
    }
    gl->textures[stage] = texture;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    if (state == D3DTS_VIEW) {
        gl->view = *matrix;
    } else if (state == D3DTS_PROJECTION) {
        gl->projection = *matrix;
    }
    return D3D_OK; // the world transform stays identity
}

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (stream != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (buffer) {
        buffer->AddRef();
    }
    if (gl->stream) {
        gl->stream->Release();
    }
    gl->stream = buffer;
    gl->stride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    if (buffer) {
        buffer->AddRef();
    }
    if (gl->indices) {
        gl->indices->Release();
    }
    gl->indices = buffer;
    gl->baseVertex = baseVertexIndex;
    return D3D_OK;
}

namespace {

Program* findProgram(KXGLDeviceState* gl) {
    DWORD vs = gl->vertexShader >= kFirstVertexShaderHandle ? gl->vertexShader : 0;
    DWORD ps = gl->pixelShader;
    ProgramKey key{vs, ps, {0, 0}};
    std::string combiner;
    if (!ps) {
        // Stage values: op, arg1, arg2, alpha op, alpha arg1, alpha arg2.
        static const D3DTEXTURESTAGESTATETYPE kinds[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                          D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
        static const char* names[6] = {"uColorOp", "uColorArg1", "uColorArg2",
                                       "uAlphaOp", "uAlphaArg1", "uAlphaArg2"};
        for (int k = 0; k < 6; ++k) {
            DWORD a = gl->stageStates[0][kinds[k]] & 0xFF;
            DWORD b = gl->stageStates[1][kinds[k]] & 0xFF;
            key.combiner[0] |= uint64_t(a) << (8 * k);
            key.combiner[1] |= uint64_t(b) << (8 * k);
            combiner += "const int " + std::string(names[k]) + "[2] = int[2](" + std::to_string(a) + ", " +
                        std::to_string(b) + ");\n";
        }
    }
    auto found = gl->programs.find(key);
    if (found != gl->programs.end()) {
        return found->second.name ? &found->second : nullptr;
    }
    std::string vertexSource = kVertexHeader;
    if (vs) {
        vertexSource += kShaderVertexPrologue + gl->shaders[vs].glsl + kShaderVertexMain;
    } else {
        vertexSource += kFixedVertexMain;
    }
    std::string fragmentSource = kFragmentHeader;
    if (ps) {
        fragmentSource += kShaderFragmentPrologue + gl->shaders[ps].glsl + kShaderFragmentMain;
    } else {
        fragmentSource += combiner + kFixedFragmentMain;
    }
    Program program;
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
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
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (program.name) {
        GLuint p = program.name;
        program.transform = glGetUniformLocation(p, "uTransform");
        program.target = glGetUniformLocation(p, "uTarget");
        program.texInfo = glGetUniformLocation(p, "uTexInfo");
        program.alphaTest = glGetUniformLocation(p, "uAlphaTest");
        program.textureFactor = glGetUniformLocation(p, "uTextureFactor");
        program.vsConst = glGetUniformLocation(p, "kxVsConst");
        program.psConst = glGetUniformLocation(p, "kxPsConst");
        glUseProgram(p);
        const char* samplerNames[kStages] = {"uTex0", "uTex1", "uTex2", "uTex3"};
        for (int stage = 0; stage < kStages; ++stage) {
            glUniform1i(glGetUniformLocation(p, samplerNames[stage]), stage);
        }
    }
    gl->programs[key] = program;
    return program.name ? &gl->programs[key] : nullptr;
}

// Binds the program and the attributes for the current state; false when nothing can be drawn.
bool prepareDraw(KXGLDeviceState* gl, UINT vertexEnd) {
    if (!gl->stream || gl->stream->locked || !gl->stride || !gl->target) {
        return false;
    }
    if (size_t(vertexEnd) * gl->stride > gl->stream->length) {
        return false;
    }
    Program* program = findProgram(gl);
    if (!program) {
        return false;
    }
    glUseProgram(program->name);

    // Combined transform: a row vector times view times projection. Uploading
    // the row-major matrix as column-major gives its transpose, so the shader
    // computes M * p.
    D3DMATRIX combined{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += gl->view.m[r][k] * gl->projection.m[k][c];
            }
            combined.m[r][c] = sum;
        }
    }
    glUniformMatrix4fv(program->transform, 1, GL_FALSE, &combined.m[0][0]);
    float w = float(gl->target->width);
    float h = float(gl->target->height);
    glUniform3f(program->target, 1.0f / w, -1.0f / h, -1.0f);

    float texInfo[kStages * 2];
    for (int stage = 0; stage < kStages; ++stage) {
        IDirect3DTexture8* texture = gl->textures[stage];
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, texture ? texture->name : 0);
        glBindSampler(static_cast<GLuint>(stage), gl->samplers[stage]);
        texInfo[stage * 2] = texture ? 1.0f : 0.0f;
        texInfo[stage * 2 + 1] = texture && texture->format == D3DFMT_X8R8G8B8 ? 1.0f : 0.0f;
    }
    glActiveTexture(GL_TEXTURE0);
    glUniform2fv(program->texInfo, kStages, texInfo);
    DWORD factor = gl->renderStates[D3DRS_TEXTUREFACTOR];
    glUniform4f(program->textureFactor, float((factor >> 16) & 0xFF) / 255.0f, float((factor >> 8) & 0xFF) / 255.0f,
                float(factor & 0xFF) / 255.0f, float(factor >> 24) / 255.0f);
    int alphaFunc = gl->renderStates[D3DRS_ALPHATESTENABLE] ? int(gl->renderStates[D3DRS_ALPHAFUNC]) : 0;
    glUniform2i(program->alphaTest, alphaFunc, int(gl->renderStates[D3DRS_ALPHAREF] & 0xFF));
    if (program->vsConst >= 0) {
        glUniform4fv(program->vsConst, kShaderVertexConstants, &gl->vsConst[0][0]);
    }
    if (program->psConst >= 0) {
        glUniform4fv(program->psConst, 8, &gl->psConst[0][0]);
    }

    glBindVertexArray(gl->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl->streamBuffer);
    // Orphan and refill: the GPU may still read the previous batch's storage.
    GLsizeiptr bytes = GLsizeiptr(vertexEnd) * GLsizeiptr(gl->stride);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, gl->stream->bytes);
    for (GLuint location = 0; location < 4; ++location) {
        glDisableVertexAttribArray(location);
    }
    GLsizei stride = static_cast<GLsizei>(gl->stride);
    auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalise, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalise, stride, reinterpret_cast<const void*>(offset));
    };
    if (gl->vertexShader >= kFirstVertexShaderHandle) {
        size_t offset = 0;
        for (DWORD token : gl->shaders[gl->vertexShader].declaration) {
            if ((token & 0xF0000000u) != 0x20000000u) {
                continue;
            }
            GLuint reg = token & 0xFFFF;
            DWORD type = (token >> 16) & 0xFFF;
            if (type == D3DVSDT_FLOAT2) {
                attribute(reg, 2, GL_FLOAT, GL_FALSE, offset);
                offset += 8;
            } else if (type == D3DVSDT_FLOAT3) {
                attribute(reg, 3, GL_FLOAT, GL_FALSE, offset);
                offset += 12;
            } else if (type == D3DVSDT_D3DCOLOR) {
                attribute(reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
                offset += 4;
            }
        }
    } else {
        DWORD fvf = gl->vertexShader;
        size_t offset = 0;
        if (fvf & D3DFVF_XYZ) {
            attribute(0, 3, GL_FLOAT, GL_FALSE, offset);
            offset += 12;
        }
        if (fvf & D3DFVF_NORMAL) {
            offset += 12;
        }
        if (fvf & D3DFVF_DIFFUSE) {
            attribute(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
            offset += 4;
        } else {
            glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
        }
        if ((fvf & 0xF00) != 0) {
            attribute(2, 2, GL_FLOAT, GL_FALSE, offset);
        }
    }
    return true;
}

bool primitiveShape(D3DPRIMITIVETYPE type, UINT primitives, GLenum& mode, GLsizei& count) {
    switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; count = GLsizei(primitives); return true;
    case D3DPT_LINELIST: mode = GL_LINES; count = GLsizei(primitives * 2); return true;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; count = GLsizei(primitives + 1); return true;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; count = GLsizei(primitives * 3); return true;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; count = GLsizei(primitives + 2); return true;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; count = GLsizei(primitives + 2); return true;
    }
    return false;
}

} // namespace

HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    GLenum mode = 0;
    GLsizei count = 0;
    if (primitiveCount == 0 || !primitiveShape(type, primitiveCount, mode, count)) {
        return D3DERR_INVALIDCALL;
    }
    if (!prepareDraw(gl, startVertex + UINT(count))) {
        return D3DERR_INVALIDCALL;
    }
    glDrawArrays(mode, GLint(startVertex), count);
    glBindVertexArray(0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                               UINT startIndex, UINT primitiveCount) {
    GLenum mode = 0;
    GLsizei count = 0;
    if (primitiveCount == 0 || !gl->indices || gl->indices->locked ||
        !primitiveShape(type, primitiveCount, mode, count)) {
        return D3DERR_INVALIDCALL;
    }
    if ((size_t(startIndex) + size_t(count)) * 2 > gl->indices->length) {
        return D3DERR_INVALIDCALL;
    }
    if (!prepareDraw(gl, gl->baseVertex + minIndex + numVertices)) {
        return D3DERR_INVALIDCALL;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl->indices->name);
    glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(size_t(startIndex) * 2),
                             GLint(gl->baseVertex));
    glBindVertexArray(0);
    return D3D_OK;
}

namespace {

bool validateProgramText(KXGLDeviceState* gl, DWORD vs, DWORD ps) {
    DWORD savedVs = gl->vertexShader;
    DWORD savedPs = gl->pixelShader;
    gl->vertexShader = vs ? vs : D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    gl->pixelShader = ps;
    bool ok = findProgram(gl) != nullptr;
    gl->vertexShader = savedVs;
    gl->pixelShader = savedPs;
    return ok;
}

} // namespace

HRESULT IDirect3DDevice8::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                             DWORD usage) {
    (void)usage;
    if (!declaration || !function || !handle || kxShaderImageVersion(function) != D3DVS_VERSION(1, 1)) {
        return D3DERR_INVALIDCALL;
    }
    ShaderRecord record;
    record.glsl = kxShaderImageText(function);
    for (const DWORD* token = declaration; *token != D3DVSD_END(); ++token) {
        record.declaration.push_back(*token);
    }
    DWORD id = gl->nextVertexShader++;
    gl->shaders[id] = record;
    if (!validateProgramText(gl, id, 0)) {
        gl->shaders.erase(id);
        return D3DERR_INVALIDCALL;
    }
    *handle = id;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD handle) {
    if (handle >= kFirstVertexShaderHandle && !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    gl->vertexShader = handle;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeleteVertexShader(DWORD handle) {
    if (handle < kFirstVertexShaderHandle || !gl->shaders.erase(handle)) {
        return D3DERR_INVALIDCALL;
    }
    for (auto it = gl->programs.begin(); it != gl->programs.end();) {
        if (it->first.vertexShader == handle) {
            glDeleteProgram(it->second.name);
            it = gl->programs.erase(it);
        } else {
            ++it;
        }
    }
    if (gl->vertexShader == handle) {
        gl->vertexShader = 0;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
    if (!data || reg + count > kShaderVertexConstants) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(gl->vsConst[reg], data, count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreatePixelShader(const DWORD* function, DWORD* handle) {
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
    if (handle && !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    gl->pixelShader = handle;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DeletePixelShader(DWORD handle) {
    if (handle == 0 || handle >= kFirstVertexShaderHandle || !gl->shaders.erase(handle)) {
        return D3DERR_INVALIDCALL;
    }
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
    if (!data || reg + count > 8) {
        return D3DERR_INVALIDCALL;
    }
    memcpy(gl->psConst[reg], data, count * 4 * sizeof(float));
    return D3D_OK;
}

namespace KXP {

bool readSurfacePixels(IDirect3DSurface8* surface, int x, int y, int width, int height, uint32_t* out) {
    if (!surface || !out || x < 0 || y < 0 || width <= 0 || height <= 0 || UINT(x + width) > surface->width ||
        UINT(y + height) > surface->height || surface->format == D3DFMT_D16 || surface->format == D3DFMT_D24S8) {
        return false;
    }
    KXGLDeviceState* gl = surface->device->gl;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    attachColour(GL_READ_FRAMEBUFFER, surface);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    return glGetError() == GL_NO_ERROR;
}

void setRefusedDeviceFlags(DWORD flags) { gRefusedDeviceFlags = flags; }

void setOutOfVideoMemory(bool outOfMemory) { gOutOfVideoMemory = outOfMemory; }

void simulateDeviceLoss(HRESULT cooperativeLevel) { gSimulatedCooperativeLevel = cooperativeLevel; }

} // namespace KXP
