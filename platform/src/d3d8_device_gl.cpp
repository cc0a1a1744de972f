// The Direct3D 8 device of kx_d3d8.h on OpenGL 3.3 core. The header lists the
// differences from Direct3D that this file settles.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "kx_d3d8.h"

#include "d3d8_texture_formats.h"
#include "kx_platform.h"
#include "shader_image.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStages = 4;
constexpr DWORD kFirstVertexShaderHandle = 0x10000;

DWORD gRefusedDeviceFlags = 0;
uint64_t gNextSerial = 1;
KXP::FrameStatistics gStatistics;
bool gCountFragments = false;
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
    DWORD textureBits; // per stage: bit 0 a texture is set, bit 1 its format has no alpha
    bool operator<(const ProgramKey& o) const {
        if (vertexShader != o.vertexShader) return vertexShader < o.vertexShader;
        if (pixelShader != o.pixelShader) return pixelShader < o.pixelShader;
        if (textureBits != o.textureBits) return textureBits < o.textureBits;
        if (combiner[0] != o.combiner[0]) return combiner[0] < o.combiner[0];
        return combiner[1] < o.combiner[1];
    }
};

struct Program {
    GLuint name = 0;
    GLint transform = -1;
    GLint target = -1;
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

// One recorded clear or draw with everything it reads, so that it can be carried
// out later and compared with the previous frame's. Compared byte for byte:
// commands are zero-filled before they are written, padding included.
struct Command {
    enum Kind : uint32_t { kClear, kDraw, kDrawIndexed };
    Kind kind;
    uint64_t targetSerial;
    uint64_t depthSerial;
    DWORD clearFlags;
    D3DCOLOR clearColor;
    float clearZ;
    DWORD clearStencil;
    DWORD renderStates[256];
    DWORD stageStates[kStages][32];
    uint64_t textureSerial[kStages];
    uint32_t textureVersion[kStages];
    DWORD vertexShader;
    DWORD pixelShader;
    UINT stride;
    float transform[16];
    float vsConst[kShaderVertexConstants][4];
    float psConst[8][4];
    uint64_t vertexBytes;  // copied to the frame's vertex bytes from vertexOffset
    uint64_t vertexOffset;
    uint64_t indexSerial;
    uint32_t indexVersion;
    UINT baseVertex;
    uint32_t mode;
    int32_t first;
    int32_t count;
    UINT startIndex;
};

// The objects a command uses, held until it has been carried out.
struct CommandObjects {
    IDirect3DSurface8* target;
    IDirect3DSurface8* depth;
    IDirect3DTexture8* textures[kStages];
    IDirect3DIndexBuffer8* indices;
};

// A rectangle of whole pixels, [x0, x1) × [y0, y1), rows counted from the top.
struct PixelBox {
    int x0, y0, x1, y1;
};

// What the overdraw pass found of a recorded draw.
struct DrawVerdict {
    bool hidden = false;  // every pixel it touches is overwritten later, or it changes none
    bool opaque = false;  // it writes its own colour whatever lies below
    bool copy = false;    // it copies texels of a render texture one to a pixel: blitted, not shaded
    PixelBox copyFrom{}, copyTo{};
    // Where only some quads of an indexed draw show: the runs of indices to
    // draw, [firstRun, firstRun + runCount) of the device's run list.
    size_t firstRun = 0;
    size_t runCount = 0;
};

// Indices of a draw to carry out: `count` from `first` on, relative to its own first index.
struct IndexRun {
    int32_t first;
    int32_t count;
};

struct RecordedFrame {
    std::vector<Command> commands;
    std::vector<CommandObjects> objects;
    std::vector<unsigned char> vertices;
    size_t executed = 0;     // commands carried out before Present
    bool truncated = false;  // commands carried out early were dropped: never compared
};

// The GL state that replayed commands left behind, to skip redundant calls.
struct AppliedState {
    bool valid = false;
    DWORD renderStates[256] = {};
    DWORD stageStates[kStages][32] = {};
    GLint minFilter[kStages] = {};
    uint64_t targetSerial = 0;
    uint64_t depthSerial = 0;
};

// Many recorded commands without a Present are carried out early, so memory
// stays bounded for callers that draw without presenting.
constexpr size_t kMaxPendingCommands = 4096;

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

    RecordedFrame frame;     // recorded since the last Present
    RecordedFrame previous;  // the last presented frame, compared by value only
    AppliedState applied;
    std::vector<DrawVerdict> verdicts;  // of the commands being carried out
    std::vector<IndexRun> runs;         // the visible index runs the verdicts name
    uint64_t batch = 1;      // counts flushes; a texture's pendingUse names the batch that samples it
    std::atomic<bool> damaged{true};  // the window needs drawing whatever was recorded; set by event watchers
    int drawableWidth = 0;
    int drawableHeight = 0;
    int64_t nextPresentNs = 0;
    GLuint statisticsQuery = 0;
    bool statisticsAvailable = false;
    std::string statisticsFile;  // GLINTMOOR_FRAME_STATS: where a benchmark reads the figures
    int64_t statisticsWrittenNs = 0;
    int64_t firstPresentNs = 0;  // when the first frame was shown (CLOCK_MONOTONIC)
};

namespace {

// The device whose recorded commands may sample buffers being rewritten.
KXGLDeviceState* gRecordingDevice = nullptr;

void replayRecorded(KXGLDeviceState* gl);
void finishRecordedFrame(KXGLDeviceState* gl);
void forgetAppliedStates(KXGLDeviceState* gl);
bool sameAsPreviousFrame(const KXGLDeviceState* gl);
int64_t threadCpuNanoseconds();
int markDamage(void* data, SDL_Event* event);
Command& recordCommand(KXGLDeviceState* gl, Command::Kind kind);

} // namespace

ULONG D3DUnknown::Release() {
    ULONG left = --mRefs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// ---------------------------------------------------------------- resources

IDirect3DSurface8::IDirect3DSurface8(IDirect3DDevice8* owner, IDirect3DTexture8* tex, D3DFORMAT fmt, UINT w, UINT h)
    : device(owner), texture(tex), format(fmt), width(w), height(h), serial(tex ? tex->serial : gNextSerial++) {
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
    : device(owner), width(w), height(h), levels(levelCount), usage(use), format(fmt), pool(p), serial(gNextSerial++) {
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
    if (pendingUse == device->gl->batch) {
        replayRecorded(device->gl);  // recorded draws sample the old contents
    }
    ++version;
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
    const unsigned char* texels = converted ? converted : lockBits;
    // Draws that sample only opaque texels may skip blending and hide what lies
    // below them: a picture sheet may be opaque in the parts a draw uses.
    bool opaque = true;
    if (level == 0) {
        opaqueBlocks.assign(size_t((w + 15) / 16) * size_t((h + 15) / 16), 1);
    }
    for (GLsizei y = 0; y < h; ++y) {
        const unsigned char* row = texels + size_t(y) * size_t(w) * 4;
        for (GLsizei x = 0; x < w; ++x) {
            if (row[size_t(x) * 4 + 3] != 0xFF) {
                opaque = false;
                if (level != 0) {
                    break;
                }
                opaqueBlocks[size_t(y / 16) * size_t((w + 15) / 16) + size_t(x / 16)] = 0;
            }
        }
    }
    if (level < 32) {
        opaqueLevels = opaque ? opaqueLevels | (1u << level) : opaqueLevels & ~(1u << level);
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    texels);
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
    : length(len), format(fmt), bytes(new BYTE[len ? len : 1]()), serial(gNextSerial++) {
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
    if (gRecordingDevice && pendingUse == gRecordingDevice->batch) {
        replayRecorded(gRecordingDevice);  // recorded draws use the old indices
    }
    ++version;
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

// Sets the GL state for one Direct3D render state, given all of them.
void applyRenderState(const DWORD* rs, DWORD state) {
    DWORD value = rs[state];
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
}

// Sets a stage's sampler for the states that live there. The minifying filter
// is set per draw, as it depends on the texture's levels.
void applyStageState(GLuint sampler, const DWORD* stageStates, DWORD type) {
    DWORD value = stageStates[type];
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
    default:
        break; // combiner states are compiled into the program
    }
}

// A texture of one level has nothing to blend between: sampling it without
// mipmapping gives the same colours and spares the rasterizer the level
// selection.
GLint minifyingFilter(const DWORD* stageStates, const IDirect3DTexture8* texture) {
    bool linear = stageStates[D3DTSS_MINFILTER] == D3DTEXF_LINEAR;
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    if (texture && texture->levels <= 1) {
        return filter;
    }
    if (stageStates[D3DTSS_MIPFILTER] == D3DTEXF_POINT) {
        filter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (stageStates[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR) {
        filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return filter;
}

// The next command carried out sets every GL state afresh.
void forgetAppliedStates(KXGLDeviceState* gl) { gl->applied.valid = false; }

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
    // Vertical sync, adaptive where the driver offers it; Present paces itself
    // where neither is honoured.
    if (SDL_GL_SetSwapInterval(-1) != 0) {
        SDL_GL_SetSwapInterval(1);
    }

    auto* state = new KXGLDeviceState;
    state->window = sdl;
    state->context = context;
    state->present = *parameters;
    glGenVertexArrays(1, &state->vao);
    glGenFramebuffers(1, &state->drawFramebuffer);
    glGenFramebuffers(1, &state->readFramebuffer);
    glGenBuffers(1, &state->streamBuffer);
    glGenSamplers(kStages, state->samplers);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && strcmp(name, "GL_ARB_pipeline_statistics_query") == 0) {
            state->statisticsAvailable = true;
        }
    }
    if (state->statisticsAvailable) {
        glGenQueries(1, &state->statisticsQuery);
    }
    if (const char* file = getenv("GLINTMOOR_FRAME_STATS")) {
        state->statisticsFile = file;
        gCountFragments = true;
    }
    SDL_AddEventWatch(markDamage, state);
    gRecordingDevice = state;
    auto* created = new IDirect3DDevice8(state);
    setDefaultStates(state);
    forgetAppliedStates(state);
    rebuildBackBuffer(created);
    *device = created;
    return D3D_OK;
}

// ---------------------------------------------------------------- device

IDirect3DDevice8::IDirect3DDevice8(KXGLDeviceState* state) : gl(state) {}

IDirect3DDevice8::~IDirect3DDevice8() {
    SDL_GL_MakeCurrent(gl->window, gl->context);
    SDL_DelEventWatch(markDamage, gl);
    finishRecordedFrame(gl);  // what was never presented is dropped
    if (gRecordingDevice == gl) {
        gRecordingDevice = nullptr;
    }
    if (gl->statisticsQuery) {
        glDeleteQueries(1, &gl->statisticsQuery);
    }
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
    finishRecordedFrame(gl);  // drawn for the old back buffer
    gl->damaged = true;
    gl->present = *parameters;
    // A reset device starts from the default states, as Direct3D's does.
    setDefaultStates(gl);
    forgetAppliedStates(gl);
    for (int stage = 0; stage < kStages; ++stage) {
        SetTexture(static_cast<DWORD>(stage), nullptr);
    }
    SetPixelShader(0);
    rebuildBackBuffer(this);
    return D3D_OK;
}

namespace {

int64_t monotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Presents come back at once where there is no vertical sync (Xvfb, some
// drivers): the frame loop would then draw as fast as the rasterizer allows,
// for nothing the display can show. Sleep to the display's refresh rate. Under
// the hand-stepped test clock frames are not real time, so nothing waits.
void paceToRefresh(KXGLDeviceState* gl) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 1000000000) {
        return;  // the test clock counts microseconds
    }
    int refresh = 60;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(gl->window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    const int64_t period = 1000000000 / refresh;
    int64_t now = monotonicNanoseconds();
    if (now < gl->nextPresentNs) {
        int64_t wait = gl->nextPresentNs - now;
        timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
        while (nanosleep(&ts, &ts) != 0) {
        }
        gl->nextPresentNs += period;
    } else {
        gl->nextPresentNs = now + period;
    }
}

// A benchmark running the game in another process reads the figures from a
// file, rewritten whole a few times a second.
void writeStatistics(KXGLDeviceState* gl, bool immediately = false) {
    int64_t now = monotonicNanoseconds();
    if (gl->statisticsFile.empty() || (!immediately && now - gl->statisticsWrittenNs < 200000000)) {
        return;
    }
    gl->statisticsWrittenNs = now;
    std::string partial = gl->statisticsFile + ".part";
    FILE* out = fopen(partial.c_str(), "w");
    if (!out) {
        return;
    }
    fprintf(out, "%llu %llu %llu %llu %llu %d %d %lld\n", (unsigned long long)gStatistics.frames,
            (unsigned long long)gStatistics.presents, (unsigned long long)gStatistics.fragments,
            (unsigned long long)gStatistics.countedFrames, (unsigned long long)gStatistics.glCpuNanoseconds,
            gl->drawableWidth, gl->drawableHeight, (long long)gl->firstPresentNs);
    fclose(out);
    rename(partial.c_str(), gl->statisticsFile.c_str());
}

// Exposed, resized or shown again: the window needs the picture even when the
// game draws the same frame as before.
int markDamage(void* data, SDL_Event* event) {
    auto* gl = static_cast<KXGLDeviceState*>(data);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(gl->window)) {
        switch (event->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            gl->damaged = true;
            break;
        default:
            break;
        }
    }
    return 1;
}

} // namespace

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
    if (width != gl->drawableWidth || height != gl->drawableHeight) {
        gl->damaged = true;
        gl->drawableWidth = width;
        gl->drawableHeight = height;
    }
    ++gStatistics.frames;
    if (!gl->damaged && sameAsPreviousFrame(gl)) {
        // The window already shows this picture and every target holds it.
        finishRecordedFrame(gl);
        writeStatistics(gl);
        paceToRefresh(gl);
        return D3D_OK;
    }
    bool counting = gCountFragments && gl->statisticsAvailable;
    if (counting) {
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, gl->statisticsQuery);
    }
    replayRecorded(gl);
    int64_t started = threadCpuNanoseconds();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    attachColour(GL_READ_FRAMEBUFFER, gl->backBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Our back buffer keeps row 0 at the top; the window's row 0 is at the bottom.
    // A back buffer of the window's size is copied, not filtered.
    GLint backWidth = static_cast<GLint>(gl->backBuffer->width);
    GLint backHeight = static_cast<GLint>(gl->backBuffer->height);
    glBlitFramebuffer(0, 0, backWidth, backHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      backWidth == width && backHeight == height ? GL_NEAREST : GL_LINEAR);
    if (counting) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
        GLuint64 fragments = 0;
        glGetQueryObjectui64v(gl->statisticsQuery, GL_QUERY_RESULT, &fragments);
        gStatistics.fragments += fragments;
        ++gStatistics.countedFrames;
    }
    SDL_GL_SwapWindow(gl->window);
    DWORD mask = gl->applied.valid ? gl->applied.renderStates[D3DRS_COLORWRITEENABLE] : 0xF;
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    gStatistics.glCpuNanoseconds += uint64_t(threadCpuNanoseconds() - started);
    ++gStatistics.presents;
    gl->damaged = false;
    finishRecordedFrame(gl);
    // The first frame's time is told at once, not with the next periodic write.
    bool first = gl->firstPresentNs == 0;
    if (first) {
        gl->firstPresentNs = monotonicNanoseconds();
    }
    writeStatistics(gl, first);
    paceToRefresh(gl);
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
    bool hasDepth = gl->depth != nullptr;
    bool hasStencil = hasDepth && gl->depth->format == D3DFMT_D24S8;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth) {
        return D3DERR_INVALIDCALL;
    }
    DWORD kept = flags & D3DCLEAR_TARGET;
    if (flags & D3DCLEAR_ZBUFFER) {
        kept |= D3DCLEAR_ZBUFFER;
    }
    if ((flags & D3DCLEAR_STENCIL) && hasStencil) {
        kept |= D3DCLEAR_STENCIL;
    }
    if (!kept || !gl->target) {
        return D3D_OK;
    }
    Command& command = recordCommand(gl, Command::kClear);
    command.clearFlags = kept;
    command.clearColor = (kept & D3DCLEAR_TARGET) ? color : 0;
    command.clearZ = (kept & D3DCLEAR_ZBUFFER) ? z : 0.0f;
    command.clearStencil = (kept & D3DCLEAR_STENCIL) ? stencil : 0;
    memcpy(command.stageStates, gl->stageStates, sizeof(command.stageStates));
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
    gl->depth = depthStencil;  // bound when a command recorded for it is carried out
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (static_cast<unsigned>(state) >= 256) {
        return D3DERR_INVALIDCALL;
    }
    gl->renderStates[state] = value;  // applied when a recorded command is carried out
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
    gl->stageStates[stage][type] = value;  // applied when a recorded command is carried out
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
// samples only what the draw really uses.
Program* findProgram(KXGLDeviceState* gl, DWORD vertexShader, DWORD pixelShader, const DWORD (*stageStates)[32],
                     DWORD textureBits) {
    DWORD vs = vertexShader >= kFirstVertexShaderHandle ? vertexShader : 0;
    DWORD ps = pixelShader;
    ProgramKey key{vs, ps, {0, 0}, textureBits};
    std::string combiner;
    if (!ps) {
        // Stage values: op, arg1, arg2, alpha op, alpha arg1, alpha arg2.
        static const D3DTEXTURESTAGESTATETYPE kinds[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                          D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
        static const char* names[6] = {"uColorOp", "uColorArg1", "uColorArg2",
                                       "uAlphaOp", "uAlphaArg1", "uAlphaArg2"};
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
    if (found != gl->programs.end()) {
        return found->second.name ? &found->second : nullptr;
    }
    std::string vertexSource = kVertexHeader;
    if (vs) {
        vertexSource += kShaderVertexPrologue + gl->shaders[vs].glsl + kShaderVertexMain;
    } else {
        vertexSource += kFixedVertexMain;
    }
    std::string textureInfo = "const vec2 uTexInfo[4] = vec2[4](";  // x: a texture is set, y: its format has no alpha
    for (int stage = 0; stage < kStages; ++stage) {
        textureInfo += std::string(stage ? ", " : "") + "vec2(" + ((textureBits >> (2 * stage)) & 1 ? "1.0" : "0.0") +
                       ", " + ((textureBits >> (2 * stage)) & 2 ? "1.0" : "0.0") + ")";
    }
    textureInfo += ");";
    std::string fragmentSource = kFragmentHeader;
    fragmentSource.replace(fragmentSource.find("KX_TEXTURE_INFO"), strlen("KX_TEXTURE_INFO"), textureInfo);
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

void releaseObjects(CommandObjects& objects) {
    if (objects.target) objects.target->Release();
    if (objects.depth) objects.depth->Release();
    for (IDirect3DTexture8* texture : objects.textures) {
        if (texture) texture->Release();
    }
    if (objects.indices) objects.indices->Release();
    objects = CommandObjects{};
}

// Starts a command for the current target; the caller fills in the rest.
Command& recordCommand(KXGLDeviceState* gl, Command::Kind kind) {
    RecordedFrame& frame = gl->frame;
    frame.commands.emplace_back();
    Command& command = frame.commands.back();
    memset(static_cast<void*>(&command), 0, sizeof(command));
    command.kind = kind;
    command.targetSerial = gl->target->serial;
    command.depthSerial = gl->depth ? gl->depth->serial : 0;
    memcpy(command.renderStates, gl->renderStates, sizeof(command.renderStates));
    CommandObjects objects{};
    objects.target = gl->target;
    objects.target->AddRef();
    objects.depth = gl->depth;
    if (objects.depth) {
        objects.depth->AddRef();
    }
    frame.objects.push_back(objects);
    return command;
}

void bindTarget(KXGLDeviceState* gl, const Command& command, const CommandObjects& objects) {
    if (gl->applied.valid && gl->applied.targetSerial == command.targetSerial &&
        gl->applied.depthSerial == command.depthSerial) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    attachColour(GL_FRAMEBUFFER, objects.target);
    attachDepth(GL_FRAMEBUFFER, objects.depth);
    // The viewport follows the target, as a new render target's does in Direct3D.
    glViewport(0, 0, static_cast<GLsizei>(objects.target->width), static_cast<GLsizei>(objects.target->height));
    gl->applied.targetSerial = command.targetSerial;
    gl->applied.depthSerial = command.depthSerial;
}

void applyStates(KXGLDeviceState* gl, const Command& command, const DWORD* rs, const CommandObjects& objects) {
    AppliedState& applied = gl->applied;
    for (DWORD i = 0; i < 256; ++i) {
        if (!applied.valid || applied.renderStates[i] != rs[i]) {
            applyRenderState(rs, i);
        }
    }
    memcpy(applied.renderStates, rs, sizeof(applied.renderStates));
    for (int stage = 0; stage < kStages; ++stage) {
        for (DWORD i = 0; i < 32; ++i) {
            if (!applied.valid || applied.stageStates[stage][i] != command.stageStates[stage][i]) {
                applyStageState(gl->samplers[stage], command.stageStates[stage], i);
            }
        }
        GLint filter = minifyingFilter(command.stageStates[stage], objects.textures[stage]);
        if (!applied.valid || applied.minFilter[stage] != filter) {
            glSamplerParameteri(gl->samplers[stage], GL_TEXTURE_MIN_FILTER, filter);
            applied.minFilter[stage] = filter;
        }
    }
    memcpy(applied.stageStates, command.stageStates, sizeof(applied.stageStates));
}

// Depth is cleared only once a draw tests it: the engine clears depth every
// frame but never enables the test, and each clear costs a pass over the buffer.
void replayClear(const Command& command, const CommandObjects& objects) {
    GLbitfield bits = 0;
    if (command.clearFlags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        D3DCOLOR color = command.clearColor;
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    }
    if ((command.clearFlags & D3DCLEAR_ZBUFFER) && objects.depth) {
        objects.depth->depthClearPending = true;
        objects.depth->depthClearValue = command.clearZ;
    }
    if (command.clearFlags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(command.clearStencil & 0xFF));
    }
    if (bits) {
        glClear(bits);
    }
    const DWORD* rs = command.renderStates;
    applyRenderState(rs, D3DRS_COLORWRITEENABLE);
    applyRenderState(rs, D3DRS_ZWRITEENABLE);
    applyRenderState(rs, D3DRS_STENCILWRITEMASK);
}

// Copies texels of a texture into the bound target; both keep row 0 at the top.
void blitTexels(KXGLDeviceState* gl, const IDirect3DTexture8* texture, const PixelBox& from, const PixelBox& to) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    glBlitFramebuffer(from.x0, from.y0, from.x1, from.y1, to.x0, to.y0, to.x1, to.y1, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->drawFramebuffer);
}

void replayDraw(KXGLDeviceState* gl, const RecordedFrame& frame, const Command& command, const DWORD* rs,
                const CommandObjects& objects, const DrawVerdict& verdict) {
    Program* program = findProgram(gl, command.vertexShader, command.pixelShader, command.stageStates,
                                   textureBitsOf(objects.textures));
    if (!program) {
        return;
    }
    glUseProgram(program->name);
    glUniformMatrix4fv(program->transform, 1, GL_FALSE, command.transform);
    float w = float(objects.target->width);
    float h = float(objects.target->height);
    glUniform3f(program->target, 1.0f / w, -1.0f / h, -1.0f);
    for (int stage = 0; stage < kStages; ++stage) {
        IDirect3DTexture8* texture = objects.textures[stage];
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, texture ? texture->name : 0);
        glBindSampler(static_cast<GLuint>(stage), gl->samplers[stage]);
    }
    glActiveTexture(GL_TEXTURE0);
    DWORD factor = rs[D3DRS_TEXTUREFACTOR];
    glUniform4f(program->textureFactor, float((factor >> 16) & 0xFF) / 255.0f, float((factor >> 8) & 0xFF) / 255.0f,
                float(factor & 0xFF) / 255.0f, float(factor >> 24) / 255.0f);
    int alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? int(rs[D3DRS_ALPHAFUNC]) : 0;
    glUniform2i(program->alphaTest, alphaFunc, int(rs[D3DRS_ALPHAREF] & 0xFF));
    if (program->vsConst >= 0) {
        glUniform4fv(program->vsConst, kShaderVertexConstants, &command.vsConst[0][0]);
    }
    if (program->psConst >= 0) {
        glUniform4fv(program->psConst, 8, &command.psConst[0][0]);
    }

    glBindVertexArray(gl->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl->streamBuffer);
    // Orphan and refill: the GPU may still read the previous batch's storage.
    GLsizeiptr bytes = GLsizeiptr(command.vertexBytes);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, frame.vertices.data() + command.vertexOffset);
    for (GLuint location = 0; location < 4; ++location) {
        glDisableVertexAttribArray(location);
    }
    GLsizei stride = static_cast<GLsizei>(command.stride);
    auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalise, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalise, stride, reinterpret_cast<const void*>(offset));
    };
    if (command.vertexShader >= kFirstVertexShaderHandle) {
        size_t offset = 0;
        for (DWORD token : gl->shaders[command.vertexShader].declaration) {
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
        DWORD fvf = command.vertexShader;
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
    if (command.kind == Command::kDrawIndexed) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.indices->name);
        IndexRun whole{0, command.count};
        const IndexRun* run = verdict.runCount ? &gl->runs[verdict.firstRun] : &whole;
        for (const IndexRun* end = run + (verdict.runCount ? verdict.runCount : 1); run != end; ++run) {
            size_t offset = (size_t(command.startIndex) + size_t(run->first)) * 2;
            glDrawElementsBaseVertex(command.mode, run->count, GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(offset), GLint(command.baseVertex));
        }
    } else {
        glDrawArrays(command.mode, command.first, command.count);
    }
    glBindVertexArray(0);
}

int64_t threadCpuNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---------------------------------------------------------------- overdraw
//
// A software rasterizer pays for every fragment. Before a batch of recorded
// commands is carried out, draws whose every pixel a later opaque quad on the
// same target overwrites are left out, and draws that cannot show what lies
// below them are drawn without blending or the alpha test. Both leave every
// pixel as drawing it all would.

bool textureOpaque(const IDirect3DTexture8* texture) {
    if (!texture || texture->format == D3DFMT_X8R8G8B8) {
        return true;  // an empty stage samples white; a format without alpha samples it as full
    }
    if (texture->usage & D3DUSAGE_RENDERTARGET) {
        return false;
    }
    uint32_t all = texture->levels >= 32 ? 0xFFFFFFFFu : (1u << texture->levels) - 1;
    return (texture->opaqueLevels & all) == all;
}

// Texture coordinates a quad samples between.
struct TexRect {
    float u0, v0, u1, v1;
};

// Whether every texel that filtering may read for the coordinates has full
// alpha: the whole texture, or the blocks of its one level that the
// rectangle touches with a texel to spare.
bool textureOpaqueIn(const IDirect3DTexture8* texture, const TexRect& r) {
    if (textureOpaque(texture)) {
        return true;
    }
    if (texture->levels != 1 || (texture->usage & D3DUSAGE_RENDERTARGET) || texture->opaqueBlocks.empty() ||
        r.u0 < 0.0f || r.v0 < 0.0f || r.u1 > 1.0f || r.v1 > 1.0f) {
        return false;
    }
    int columns = int((texture->width + 15) / 16);
    int x0 = std::max(0, int(std::floor(r.u0 * float(texture->width))) - 1) / 16;
    int y0 = std::max(0, int(std::floor(r.v0 * float(texture->height))) - 1) / 16;
    int x1 = std::min(int(texture->width) - 1, int(std::ceil(r.u1 * float(texture->width))) + 1) / 16;
    int y1 = std::min(int(texture->height) - 1, int(std::ceil(r.v1 * float(texture->height))) + 1) / 16;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!texture->opaqueBlocks[size_t(y) * size_t(columns) + size_t(x)]) {
                return false;
            }
        }
    }
    return true;
}

// Whether the combiner's alpha is 1 (`one`) or 0 for every fragment, given
// whether the vertex colours' alpha is and whether each stage's texture
// samples it.
bool combinerAlphaIs(bool one, const Command& command, const bool* stageTexture, bool diffuse) {
    bool current = diffuse;
    for (int stage = 0; stage < 2; ++stage) {
        const DWORD* s = command.stageStates[stage];
        if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        auto arg = [&](DWORD a) {
            switch (a & 15) {
            case D3DTA_DIFFUSE: return diffuse;
            case D3DTA_TEXTURE: return stageTexture[stage];
            case D3DTA_TFACTOR: return (command.renderStates[D3DRS_TEXTUREFACTOR] >> 24) == (one ? 0xFFu : 0u);
            default: return current;
            }
        };
        bool a1 = arg(s[D3DTSS_ALPHAARG1]);
        bool a2 = arg(s[D3DTSS_ALPHAARG2]);
        switch (s[D3DTSS_ALPHAOP]) {
        case D3DTOP_DISABLE: break;
        case D3DTOP_SELECTARG1: current = a1; break;
        case D3DTOP_SELECTARG2: current = a2; break;
        case D3DTOP_ADD: current = one ? a1 || a2 : a1 && a2; break;
        default: current = one ? a1 && a2 : a1 || a2; break;  // the products
        }
    }
    return current;
}

bool alphaTestPasses(DWORD func, int a, int reference) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < reference;
    case D3DCMP_EQUAL: return a == reference;
    case D3DCMP_LESSEQUAL: return a <= reference;
    case D3DCMP_GREATER: return a > reference;
    case D3DCMP_NOTEQUAL: return a != reference;
    case D3DCMP_GREATEREQUAL: return a >= reference;
    default: return true;
    }
}

// Whether a draw whose fragments all have alpha 0 leaves the target, its
// depth and its stencil as they were: the alpha test drops every fragment, or
// blending by source alpha keeps the colour and nothing else is written.
bool keepsTargetWithAlphaZero(const DWORD* rs, bool colourOnly) {
    if (rs[D3DRS_ALPHATESTENABLE] && !alphaTestPasses(rs[D3DRS_ALPHAFUNC], 0, int(rs[D3DRS_ALPHAREF] & 0xFF))) {
        return true;
    }
    return colourOnly && rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
           (rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA || rs[D3DRS_DESTBLEND] == D3DBLEND_ONE);
}

// Whether a draw whose fragments all have alpha 1 writes exactly its own
// colour and alpha, whatever the target held.
bool overwritesWithAlphaOne(const DWORD* rs, bool depthBound) {
    if (rs[D3DRS_STENCILENABLE] || rs[D3DRS_COLORWRITEENABLE] != 0xF || rs[D3DRS_FILLMODE] != D3DFILL_SOLID ||
        (rs[D3DRS_ZENABLE] && depthBound)) {
        return false;
    }
    if (rs[D3DRS_ALPHATESTENABLE] && !alphaTestPasses(rs[D3DRS_ALPHAFUNC], 255, int(rs[D3DRS_ALPHAREF] & 0xFF))) {
        return false;
    }
    if (!rs[D3DRS_ALPHABLENDENABLE]) {
        return true;
    }
    DWORD src = rs[D3DRS_SRCBLEND];
    DWORD dst = rs[D3DRS_DESTBLEND];
    return (src == D3DBLEND_ONE || src == D3DBLEND_SRCALPHA) && (dst == D3DBLEND_ZERO || dst == D3DBLEND_INVSRCALPHA);
}

// A rectangle in the target's pixel coordinates, where pixel (i, j) has its
// centre at (i, j), as in Direct3D.
struct PixelRect {
    float x0, y0, x1, y1;
};

// The pixels of a target that later opaque quads overwrite, a bit each.
class CoverageGrid {
public:
    void reset(UINT width, UINT height) {
        mWidth = int(width);
        mHeight = int(height);
        mWords = (mWidth + 63) / 64;
        mBits.assign(size_t(mWords) * size_t(mHeight), 0);
    }
    void coverAll() {
        for (int y = 0; y < mHeight; ++y) {
            setSpan(y, 0, mWidth - 1);
        }
    }
    // Marks the pixels whose centre lies inside the rectangle by more than the
    // rasterizer's rounding, so that no edge rule can leave them out.
    void cover(const PixelRect& r) {
        constexpr float kMargin = 1.0f / 64.0f;
        int x0 = std::max(0, int(std::ceil(r.x0 + kMargin)));
        int y0 = std::max(0, int(std::ceil(r.y0 + kMargin)));
        int x1 = std::min(mWidth - 1, int(std::floor(r.x1 - kMargin)));
        int y1 = std::min(mHeight - 1, int(std::floor(r.y1 - kMargin)));
        for (int y = y0; y <= y1 && x0 <= x1; ++y) {
            setSpan(y, x0, x1);
        }
    }
    // Whether every pixel a draw within the bounds (a pixel to spare) can touch is covered.
    bool covers(const PixelRect& r) const {
        int x0 = std::max(0, int(std::floor(r.x0)) - 1);
        int y0 = std::max(0, int(std::floor(r.y0)) - 1);
        int x1 = std::min(mWidth - 1, int(std::ceil(r.x1)) + 1);
        int y1 = std::min(mHeight - 1, int(std::ceil(r.y1)) + 1);
        for (int y = y0; y <= y1 && x0 <= x1; ++y) {
            const uint64_t* row = &mBits[size_t(y) * size_t(mWords)];
            for (int w = x0 / 64; w <= x1 / 64; ++w) {
                uint64_t want = spanMask(w, x0, x1);
                if ((row[w] & want) != want) {
                    return false;
                }
            }
        }
        return true;  // also when wholly outside the target
    }

private:
    static uint64_t spanMask(int word, int x0, int x1) {
        int from = std::max(x0 - word * 64, 0);
        int to = std::min(x1 - word * 64, 63);
        uint64_t upTo = to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1;
        return upTo & ~((uint64_t(1) << from) - 1);
    }
    void setSpan(int y, int x0, int x1) {
        uint64_t* row = &mBits[size_t(y) * size_t(mWords)];
        for (int w = x0 / 64; w <= x1 / 64; ++w) {
            row[w] |= spanMask(w, x0, x1);
        }
    }
    int mWidth = 0, mHeight = 0, mWords = 0;
    std::vector<uint64_t> mBits;
};

// Where a fixed-pipeline draw's vertices land, read from its recorded bytes.
class DrawGeometry {
public:
    DrawGeometry(const RecordedFrame& frame, const Command& command, const CommandObjects& objects)
        : mCommand(command), mObjects(objects), mBytes(frame.vertices.data() + command.vertexOffset) {
        const float* m = command.transform;
        DWORD fvf = command.vertexShader;
        // Positions are known for untransformed vertices under an affine transform
        // that keeps depth within the clip volume's range.
        mKnown = command.vertexShader < kFirstVertexShaderHandle && (fvf & D3DFVF_XYZ) && command.stride >= 12 &&
                 m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
        size_t offset = (fvf & D3DFVF_NORMAL) ? 24 : 12;
        mDiffuseOffset = (fvf & D3DFVF_DIFFUSE) ? offset : 0;
        mTexOffset = (fvf & 0xF00) ? offset + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) : 0;
        mWidth = float(objects.target->width);
        mHeight = float(objects.target->height);
    }
    bool known() const { return mKnown; }
    size_t vertexCount() const { return size_t(mCommand.vertexBytes / mCommand.stride); }
    // The index of the draw's n-th vertex, or false past its recorded data.
    bool vertexIndex(int32_t n, size_t& index) const {
        if (mCommand.kind == Command::kDrawIndexed) {
            const BYTE* indices = mObjects.indices->bytes;
            size_t at = (size_t(mCommand.startIndex) + size_t(n)) * 2;
            if (at + 2 > mObjects.indices->length) {
                return false;
            }
            uint16_t value;
            memcpy(&value, indices + at, 2);
            index = size_t(mCommand.baseVertex) + value;
        } else {
            index = size_t(mCommand.first) + size_t(n);
        }
        return index < vertexCount();
    }
    // Pixel position and depth of a vertex; false where depth clipping may cut it.
    bool position(size_t index, float& x, float& y) const {
        float p[3];
        memcpy(p, mBytes + index * mCommand.stride, sizeof(p));
        const float* m = mCommand.transform;
        float cx = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
        float cy = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
        float cz = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
        x = (cx + 1.0f) * 0.5f * mWidth;
        y = (1.0f - cy) * 0.5f * mHeight;
        return cz >= 0.0f && cz <= 1.0f;
    }
    // The vertex colour as 0xAARRGGBB; white without one.
    uint32_t diffuse(size_t index) const {
        uint32_t colour = 0xFFFFFFFFu;
        if (mDiffuseOffset) {
            memcpy(&colour, mBytes + index * mCommand.stride + mDiffuseOffset, sizeof(colour));
        }
        return colour;
    }
    // Texture coordinates; without them the stages sample at the origin.
    void texCoord(size_t index, float& u, float& v) const {
        float uv[2] = {0.0f, 0.0f};
        if (mTexOffset && mTexOffset + sizeof(uv) <= mCommand.stride) {
            memcpy(uv, mBytes + index * mCommand.stride + mTexOffset, sizeof(uv));
        }
        u = uv[0];
        v = uv[1];
    }

private:
    const Command& mCommand;
    const CommandObjects& mObjects;
    const unsigned char* mBytes;
    bool mKnown = false;
    size_t mDiffuseOffset = 0;
    size_t mTexOffset = 0;
    float mWidth = 0, mHeight = 0;
};

// The rectangle four vertices span when they are its corners with v0, v2 of
// one triangle pair opposite (a quad of the engine's index pattern) or v0, v3
// opposite (a strip).
bool axisAlignedRect(const float* x, const float* y, bool strip, PixelRect& out) {
    auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    int a = 0, b = strip ? 3 : 2;  // one diagonal
    int c = 1, d = strip ? 2 : 3;  // the other
    bool aligned = (same(x[a], x[c]) && same(y[a], y[d]) && same(x[b], x[d]) && same(y[b], y[c])) ||
                   (same(x[a], x[d]) && same(y[a], y[c]) && same(x[b], x[c]) && same(y[b], y[d]));
    if (!aligned) {
        return false;
    }
    out = {std::min(x[a], x[b]), std::min(y[a], y[b]), std::max(x[a], x[b]), std::max(y[a], y[b])};
    return true;
}

// Whether an indexed list draws the engine's quads: v, v+1, v+2, v+2, v+3, v.
bool engineQuads(const DrawGeometry& geometry, const Command& command) {
    if (command.mode != GL_TRIANGLES || command.kind != Command::kDrawIndexed || command.count % 6 != 0) {
        return false;
    }
    static const int kPattern[6] = {0, 1, 2, 2, 3, 0};
    for (int32_t n = 0; n < command.count; n += 6) {
        size_t first = 0;
        if (!geometry.vertexIndex(n, first)) {
            return false;
        }
        for (int k = 1; k < 6; ++k) {
            size_t index = 0;
            if (!geometry.vertexIndex(n + k, index) || index != first + size_t(kPattern[k])) {
                return false;
            }
        }
    }
    return true;
}

// Whether a quad shows texels of a render texture one to a pixel on whole
// pixels, its colour the texel's: it then writes exactly the texels it
// covers (a texture without alpha samples alpha 1) and a blit does the same
// without shading. `corner` holds its four vertices.
bool exactTextureCopy(const Command& command, const CommandObjects& objects, const DrawGeometry& geometry,
                      const size_t* corner, DrawVerdict& verdict) {
    const IDirect3DTexture8* texture = objects.textures[0];
    if (!texture || !(texture->usage & D3DUSAGE_RENDERTARGET) || texture->levels != 1 ||
        texture->format != D3DFMT_X8R8G8B8 || objects.target->texture == texture ||
        objects.target->format != D3DFMT_X8R8G8B8 || command.stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        return false;
    }
    const DWORD* stage = command.stageStates[0];
    DWORD op = stage[D3DTSS_COLOROP];
    DWORD a1 = stage[D3DTSS_COLORARG1] & 15;
    DWORD a2 = stage[D3DTSS_COLORARG2] & 15;
    bool modulated = op == D3DTOP_MODULATE && ((a1 == D3DTA_TEXTURE && a2 == D3DTA_DIFFUSE) ||
                                               (a1 == D3DTA_DIFFUSE && a2 == D3DTA_TEXTURE));
    if (!modulated && !(op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) &&
        !(op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE)) {
        return false;
    }
    auto whole = [](float value) { return std::fabs(value - std::round(value)) < 1e-3f; };
    float width = float(texture->width);
    float height = float(texture->height);
    float offsetX = 0.0f, offsetY = 0.0f;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int k = 0; k < 4; ++k) {
        if (modulated && (geometry.diffuse(corner[k]) & 0xFFFFFF) != 0xFFFFFF) {
            return false;
        }
        float x, y, u, v;
        geometry.position(corner[k], x, y);
        geometry.texCoord(corner[k], u, v);
        // Pixel edges, and the texel edge each lands on.
        x += 0.5f;
        y += 0.5f;
        float dx = u * width - x;
        float dy = v * height - y;
        if (!whole(x) || !whole(y) || !whole(dx) || !whole(dy) ||
            (k > 0 && (std::fabs(dx - offsetX) > 1e-3f || std::fabs(dy - offsetY) > 1e-3f))) {
            return false;
        }
        offsetX = dx;
        offsetY = dy;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    PixelBox to{std::max(0, int(std::lround(x0))), std::max(0, int(std::lround(y0))),
                std::min(int(objects.target->width), int(std::lround(x1))),
                std::min(int(objects.target->height), int(std::lround(y1)))};
    int ox = int(std::lround(offsetX));
    int oy = int(std::lround(offsetY));
    PixelBox from{to.x0 + ox, to.y0 + oy, to.x1 + ox, to.y1 + oy};
    if (to.x1 <= to.x0 || to.y1 <= to.y0 || from.x0 < 0 || from.y0 < 0 || from.x1 > int(texture->width) ||
        from.y1 > int(texture->height)) {
        return false;
    }
    verdict.copy = true;
    verdict.copyFrom = from;
    verdict.copyTo = to;
    return true;
}

// Reads a draw's vertices a quad at a time, last first where it draws the
// engine's quads (else whole): a quad that later opaque quads hide, or that
// writes alpha 0 where that changes nothing, is left out; a quad that writes
// alpha 1 everywhere (vertex alphas and the texels it samples) hides what
// lies below it. The quads still drawn make up `runs`.
DrawVerdict judgeDraw(const RecordedFrame& frame, const Command& command, const CommandObjects& objects,
                      CoverageGrid& grid, std::vector<IndexRun>& runs) {
    DrawVerdict verdict;
    DrawGeometry geometry(frame, command, objects);
    if (!geometry.known() || command.count <= 0) {
        return verdict;
    }
    const DWORD* rs = command.renderStates;
    bool colourOnly = !rs[D3DRS_STENCILENABLE] && !(rs[D3DRS_ZENABLE] && rs[D3DRS_ZWRITEENABLE] && objects.depth);
    bool overwrites = command.pixelShader == 0 && overwritesWithAlphaOne(rs, objects.depth != nullptr);
    bool keeps = command.pixelShader == 0 && keepsTargetWithAlphaZero(rs, colourOnly);
    bool quads = engineQuads(geometry, command);
    bool strip = command.mode == GL_TRIANGLE_STRIP && command.kind == Command::kDraw && command.count == 4;
    int32_t unit = quads ? 6 : command.count;
    int corners = quads || strip ? 4 : int(command.count);
    int32_t units = command.count / unit;
    static const int kCornerAt[4] = {0, 1, 2, 4};  // a quad's four vertices within its six indices
    static const bool kUnknownTexels[2] = {false, false};  // no texture is known to sample alpha 0
    static std::vector<uint8_t> shown;  // per quad; the device is used from one thread
    shown.assign(size_t(units), 0);
    int32_t shownCount = 0;
    bool allOne = overwrites && (quads || strip);
    size_t corner[4] = {};
    for (int32_t q = units; q-- > 0;) {
        float x[4], y[4];
        bool inDepth = true;
        bool diffuseOne = true;
        bool diffuseZero = true;
        TexRect uv{1e30f, 1e30f, -1e30f, -1e30f};
        PixelRect box{1e30f, 1e30f, -1e30f, -1e30f};
        for (int k = 0; k < corners; ++k) {
            size_t index = 0;
            if (!geometry.vertexIndex(q * unit + (quads ? kCornerAt[k] : k), index)) {
                return DrawVerdict{};
            }
            float px, py;
            inDepth = geometry.position(index, px, py) && inDepth;
            uint32_t alpha = geometry.diffuse(index) >> 24;
            diffuseOne = diffuseOne && alpha == 0xFF;
            diffuseZero = diffuseZero && alpha == 0;
            float u, v;
            geometry.texCoord(index, u, v);
            uv = {std::min(uv.u0, u), std::min(uv.v0, v), std::max(uv.u1, u), std::max(uv.v1, v)};
            box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
            if (k < 4) {
                x[k] = px;
                y[k] = py;
                corner[k] = index;
            }
        }
        bool changesNothing = keeps && combinerAlphaIs(false, command, kUnknownTexels, diffuseZero);
        if ((colourOnly && grid.covers(box)) || changesNothing) {
            continue;
        }
        shown[size_t(q)] = 1;
        ++shownCount;
        if (!overwrites || !(quads || strip)) {
            continue;
        }
        bool stageOpaque[2] = {textureOpaqueIn(objects.textures[0], uv), textureOpaqueIn(objects.textures[1], uv)};
        bool one = combinerAlphaIs(true, command, stageOpaque, diffuseOne);
        allOne = allOne && one;
        PixelRect rect;
        if (one && inDepth && axisAlignedRect(x, y, strip, rect)) {
            grid.cover(rect);
        }
    }
    if (shownCount == 0) {
        verdict.hidden = true;
        return verdict;
    }
    verdict.opaque = allOne;
    if (shownCount < units) {
        verdict.firstRun = runs.size();
        for (int32_t q = 0; q < units; ++q) {
            if (!shown[size_t(q)]) {
                continue;
            }
            if (q > 0 && shown[size_t(q - 1)]) {
                runs.back().count += unit;
            } else {
                runs.push_back({q * unit, unit});
            }
        }
        verdict.runCount = runs.size() - verdict.firstRun;
    }
    if (allOne && units == 1) {
        exactTextureCopy(command, objects, geometry, corner, verdict);
    }
    return verdict;
}

// Judges the commands from `begin` on, last first: what a later opaque quad
// on the same target overwrites is hidden; a clear of the colour hides
// everything before it.
void judgeCommands(const RecordedFrame& frame, size_t begin, std::vector<DrawVerdict>& verdicts,
                   std::vector<IndexRun>& runs) {
    verdicts.assign(frame.commands.size(), DrawVerdict{});
    runs.clear();
    CoverageGrid grid;
    uint64_t gridTarget = 0;
    for (size_t i = frame.commands.size(); i-- > begin;) {
        const Command& command = frame.commands[i];
        const CommandObjects& objects = frame.objects[i];
        if (command.targetSerial != gridTarget) {
            gridTarget = command.targetSerial;
            grid.reset(objects.target->width, objects.target->height);
        }
        if (command.kind == Command::kClear) {
            if (command.clearFlags & D3DCLEAR_TARGET) {
                grid.coverAll();
            }
            continue;
        }
        verdicts[i] = judgeDraw(frame, command, objects, grid, runs);
    }
}

// Carries out the commands recorded since the last flush.
void replayRecorded(KXGLDeviceState* gl) {
    RecordedFrame& frame = gl->frame;
    if (frame.executed == frame.commands.size()) {
        return;
    }
    int64_t started = threadCpuNanoseconds();
    judgeCommands(frame, frame.executed, gl->verdicts, gl->runs);
    DWORD opaqueStates[256];
    for (size_t i = frame.executed; i < frame.commands.size(); ++i) {
        const Command& command = frame.commands[i];
        const CommandObjects& objects = frame.objects[i];
        const DrawVerdict& verdict = gl->verdicts[i];
        if (verdict.hidden) {
            continue;
        }
        const DWORD* rs = command.renderStates;
        if (verdict.opaque && (rs[D3DRS_ALPHABLENDENABLE] || rs[D3DRS_ALPHATESTENABLE])) {
            memcpy(opaqueStates, rs, sizeof(opaqueStates));
            opaqueStates[D3DRS_ALPHABLENDENABLE] = FALSE;
            opaqueStates[D3DRS_ALPHATESTENABLE] = FALSE;
            rs = opaqueStates;
        }
        bindTarget(gl, command, objects);
        applyStates(gl, command, rs, objects);
        gl->applied.valid = true;
        if (command.kind == Command::kClear) {
            replayClear(command, objects);
            continue;
        }
        if (verdict.copy) {
            blitTexels(gl, objects.textures[0], verdict.copyFrom, verdict.copyTo);
            continue;
        }
        if (rs[D3DRS_ZENABLE] && objects.depth && objects.depth->depthClearPending) {
            objects.depth->depthClearPending = false;
            glDepthMask(GL_TRUE);
            glClearDepth(objects.depth->depthClearValue);
            glClear(GL_DEPTH_BUFFER_BIT);
            applyRenderState(rs, D3DRS_ZWRITEENABLE);
        }
        replayDraw(gl, frame, command, rs, objects, verdict);
    }
    frame.executed = frame.commands.size();
    ++gl->batch;  // what was sampled has been drawn; textures may change now
    gStatistics.glCpuNanoseconds += uint64_t(threadCpuNanoseconds() - started);
}

// Ends the recorded frame: it becomes the one the next frame is compared with.
void finishRecordedFrame(KXGLDeviceState* gl) {
    for (CommandObjects& objects : gl->frame.objects) {
        releaseObjects(objects);
    }
    std::swap(gl->previous, gl->frame);
    gl->frame.commands.clear();
    gl->frame.objects.clear();
    gl->frame.vertices.clear();
    gl->frame.executed = 0;
    gl->frame.truncated = false;
    ++gl->batch;
}

bool sameAsPreviousFrame(const KXGLDeviceState* gl) {
    const RecordedFrame& now = gl->frame;
    const RecordedFrame& before = gl->previous;
    return now.executed == 0 && !now.truncated && !before.truncated && now.commands.size() == before.commands.size() && now.vertices == before.vertices &&
           (now.commands.empty() ||
            memcmp(now.commands.data(), before.commands.data(), now.commands.size() * sizeof(Command)) == 0);
}

// Whether a draw of triangles lies wholly outside its target: all its vertices
// beyond one edge of the clip volume. Such a draw changes no pixel, so it is
// not recorded; a scene that animates out of sight (a bar placed beyond the
// screen) then leaves the frame as it was, and no new frame is presented for
// it. Only fixed-pipeline positions under an affine transform are read;
// anything else is kept.
bool whollyOutsideTarget(const KXGLDeviceState* gl, GLenum mode, UINT firstVertex, UINT vertexEnd) {
    const DWORD fvf = gl->vertexShader;
    if (mode != GL_TRIANGLES && mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN) {
        return false;
    }
    if (!gl->stream || gl->stream->locked || fvf >= kFirstVertexShaderHandle || (fvf & 0x00E) != D3DFVF_XYZ ||
        gl->stride < 12 || firstVertex >= vertexEnd || size_t(vertexEnd) * gl->stride > gl->stream->length) {
        return false;
    }
    float m[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += gl->view.m[r][k] * gl->projection.m[k][c];
            }
            m[r * 4 + c] = sum;
        }
    }
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) {
        return false;
    }
    // Bits 0 to 3: left of, right of, above, below the clip volume; a bit
    // stays set only while every vertex lies beyond that edge.
    unsigned outside = 0xF;
    const BYTE* bytes = gl->stream->bytes;
    for (UINT v = firstVertex; v < vertexEnd && outside; ++v) {
        float p[3];
        memcpy(p, bytes + size_t(v) * gl->stride, sizeof(p));
        const float x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
        const float y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
        outside &= (x < -1.0f ? 1u : 0u) | (x > 1.0f ? 2u : 0u) | (y > 1.0f ? 4u : 0u) | (y < -1.0f ? 8u : 0u);
    }
    return outside != 0;
}

// Fills in a draw's state; false when nothing can be drawn.
bool recordDraw(KXGLDeviceState* gl, Command::Kind kind, UINT vertexEnd, Command*& out) {
    if (!gl->stream || gl->stream->locked || !gl->stride || !gl->target) {
        return false;
    }
    if (size_t(vertexEnd) * gl->stride > gl->stream->length) {
        return false;
    }
    if (!findProgram(gl, gl->vertexShader, gl->pixelShader, gl->stageStates, textureBitsOf(gl->textures))) {
        return false;
    }
    if (gl->frame.commands.size() >= kMaxPendingCommands) {
        replayRecorded(gl);
        for (CommandObjects& objects : gl->frame.objects) {
            releaseObjects(objects);
        }
        gl->frame.commands.clear();
        gl->frame.objects.clear();
        gl->frame.vertices.clear();
        gl->frame.executed = 0;
        gl->frame.truncated = true;
    }
    Command& command = recordCommand(gl, kind);
    CommandObjects& objects = gl->frame.objects.back();
    memcpy(command.stageStates, gl->stageStates, sizeof(command.stageStates));
    for (int stage = 0; stage < kStages; ++stage) {
        IDirect3DTexture8* texture = gl->textures[stage];
        if (texture) {
            texture->AddRef();
            texture->pendingUse = gl->batch;
            command.textureSerial[stage] = texture->serial;
            command.textureVersion[stage] = texture->version;
        }
        objects.textures[stage] = texture;
    }
    command.vertexShader = gl->vertexShader;
    command.pixelShader = gl->pixelShader;
    command.stride = gl->stride;
    // Combined transform: a row vector times view times projection. Uploading
    // the row-major matrix as column-major gives its transpose, so the shader
    // computes M * p.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += gl->view.m[r][k] * gl->projection.m[k][c];
            }
            command.transform[r * 4 + c] = sum;
        }
    }
    if (gl->vertexShader >= kFirstVertexShaderHandle) {
        memcpy(command.vsConst, gl->vsConst, sizeof(command.vsConst));
    }
    if (gl->pixelShader) {
        memcpy(command.psConst, gl->psConst, sizeof(command.psConst));
    }
    std::vector<unsigned char>& vertices = gl->frame.vertices;
    size_t bytes = size_t(vertexEnd) * gl->stride;
    command.vertexOffset = vertices.size();
    command.vertexBytes = bytes;
    vertices.insert(vertices.end(), gl->stream->bytes, gl->stream->bytes + bytes);
    out = &command;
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
    if (whollyOutsideTarget(gl, mode, startVertex, startVertex + UINT(count))) {
        return D3D_OK;
    }
    Command* command = nullptr;
    if (!recordDraw(gl, Command::kDraw, startVertex + UINT(count), command)) {
        return D3DERR_INVALIDCALL;
    }
    command->mode = mode;
    command->first = GLint(startVertex);
    command->count = count;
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
    const UINT vertexEnd = gl->baseVertex + minIndex + numVertices;
    if (whollyOutsideTarget(gl, mode, gl->baseVertex + minIndex, vertexEnd)) {
        return D3D_OK;
    }
    Command* command = nullptr;
    if (!recordDraw(gl, Command::kDrawIndexed, vertexEnd, command)) {
        return D3DERR_INVALIDCALL;
    }
    command->mode = mode;
    command->count = count;
    command->startIndex = startIndex;
    command->baseVertex = gl->baseVertex;
    command->indexSerial = gl->indices->serial;
    command->indexVersion = gl->indices->version;
    gl->indices->AddRef();
    gl->indices->pendingUse = gl->batch;
    gl->frame.objects.back().indices = gl->indices;
    return D3D_OK;
}

namespace {

bool validateProgramText(KXGLDeviceState* gl, DWORD vs, DWORD ps) {
    return findProgram(gl, vs ? vs : D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, ps, gl->stageStates,
                       textureBitsOf(gl->textures)) != nullptr;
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
    if (handle < kFirstVertexShaderHandle || !gl->shaders.count(handle)) {
        return D3DERR_INVALIDCALL;
    }
    replayRecorded(gl);  // recorded draws may still use it
    gl->shaders.erase(handle);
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
    replayRecorded(gl);
    // llvmpipe's rasterizer threads may still be writing a texture target that
    // is read here through another framebuffer: wait for them.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    attachColour(GL_READ_FRAMEBUFFER, surface);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    if (surface->format == D3DFMT_X8R8G8B8) {
        // The storage has an alpha channel that blits copy as it is; the
        // format has none, and reads as opaque.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            out[i] |= 0xFF000000u;
        }
    }
    return glGetError() == GL_NO_ERROR;
}

void setRefusedDeviceFlags(DWORD flags) { gRefusedDeviceFlags = flags; }

void setOutOfVideoMemory(bool outOfMemory) { gOutOfVideoMemory = outOfMemory; }

void simulateDeviceLoss(HRESULT cooperativeLevel) { gSimulatedCooperativeLevel = cooperativeLevel; }

FrameStatistics frameStatistics() { return gStatistics; }

void setFragmentCounting(bool enabled) { gCountFragments = enabled; }

} // namespace KXP
