// What the files of the GL device (d3d8_device_gl*.cpp) share: the state
// behind an IDirect3DDevice8, the commands it records, and the functions one
// aspect of the device calls in another.
#pragma once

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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KXGL {

constexpr int kStages = 4;
constexpr DWORD kFirstVertexShaderHandle = 0x10000;

extern KXP::FrameStatistics gStatistics;
extern bool gCountFragments;
extern HRESULT gSimulatedCooperativeLevel;

struct ShaderRecord {
    bool pixel = false;
    std::string glsl;
    std::vector<DWORD> declaration;
};

// Programs are chosen by the shaders bound and, without a pixel shader, by the
// texture-stage combiner states, which are compiled in as constants; and by
// whether the alpha test can drop a fragment.
struct ProgramKey {
    DWORD vertexShader;
    DWORD pixelShader;
    uint64_t combiner[2];
    DWORD textureBits; // per stage: bit 0 a texture is set, bit 1 its format has no alpha
    bool alphaTest;
    bool operator<(const ProgramKey& o) const {
        if (vertexShader != o.vertexShader) return vertexShader < o.vertexShader;
        if (pixelShader != o.pixelShader) return pixelShader < o.pixelShader;
        if (textureBits != o.textureBits) return textureBits < o.textureBits;
        if (alphaTest != o.alphaTest) return alphaTest < o.alphaTest;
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
    bool hidden = false;  // every pixel it touches is overwritten later, or it changes none (a clear: its colour)
    bool opaque = false;  // it writes its own colour whatever lies below
    bool copy = false;    // it copies texels of a render texture one to a pixel: blitted, not shaded
    PixelBox copyFrom{}, copyTo{};
    // Where only some quads of an indexed draw show: the runs of indices to
    // draw, [firstRun, firstRun + runCount) of the device's run list.
    size_t firstRun = 0;
    size_t runCount = 0;
    // Where a quad shows only in a few bands of its box (later opaque quads
    // overwrite the rest): the boxes to draw it in, [firstBand, firstBand +
    // bandCount) of the device's band list.
    size_t firstBand = 0;
    size_t bandCount = 0;
};

// Indices of a draw to carry out: `count` from `first` on, relative to its own first index.
struct IndexRun {
    int32_t first;
    int32_t count;
};

// Where a recorded command draws, worked out while what it reads is current,
// so that the next frame can be compared with it.
struct CommandShape {
    PixelBox box;        // the pixels it may touch; its whole target when not known
    uint32_t vertexLo;   // the vertices it reads, [vertexLo, vertexHi)
    uint32_t vertexHi;
    uint32_t firstQuad;  // an engine-quads draw: its quads, [firstQuad, firstQuad + quadCount) of the frame's
    uint32_t quadCount;  // 0 for any other command
};

// One quad of an engine-quads draw: the first of its four vertices and its box.
struct QuadShape {
    uint32_t vertex;
    PixelBox box;
};

struct RecordedFrame {
    std::vector<Command> commands;
    std::vector<CommandObjects> objects;
    std::vector<unsigned char> vertices;
    std::vector<CommandShape> shapes;  // of commands[0, shapes.size())
    std::vector<QuadShape> quads;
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
    bool window = false;  // the bound target is the window's own framebuffer
};

// A target's pixels as its pass drew them before its last draw, kept in a
// texture of their own with the commands that drew them (their vertex bytes
// gathered in `vertices`): while a translucent quad over the whole target
// changes frame after frame over a picture that does not (a fade), the
// picture is copied back instead of drawn again.
struct UnderVeil {
    uint64_t target = 0;  // the target's serial; 0 while nothing is kept
    GLuint texture = 0;
    UINT width = 0, height = 0;
    std::vector<Command> commands;
    std::vector<unsigned char> vertices;
};

} // namespace KXGL

// Only the device's own files include this header; they all read these names.
using namespace KXGL;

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
    // A frame whose back buffer is the window's size is drawn straight into the
    // window at Present: back-buffer commands then go to the window's own
    // framebuffer, and the back buffer's storage is left as it was. The
    // commands are kept (with what they read) so that the back buffer can be
    // filled from them when it is read, or before anything they read changes.
    bool replayToWindow = false;     // while replaying: back-buffer commands go to the window
    bool backBufferInWindow = false; // the last shown picture is in the window only
    RecordedFrame shown;             // the back-buffer commands of that picture
    AppliedState applied;
    std::vector<DrawVerdict> verdicts;  // of the commands being carried out
    std::vector<IndexRun> runs;         // the visible index runs the verdicts name
    std::vector<PixelBox> bands;        // the visible bands the verdicts name
    uint64_t batch = 1;      // counts flushes; a texture's pendingUse names the batch that samples it
    // Damage tracking: a frame is drawn only where it differs from the last
    // one presented, into targets that keep their pixels (the back buffer in
    // its own storage, never straight into the window).
    bool trackDamage = true;
    bool checkDamage = false;       // every frame drawn in part is drawn whole again and compared
    bool previousComplete = false;  // every target holds `previous` as drawn, and its shapes are known
    std::vector<uint64_t> previousTargetVersions;  // of the render textures `previous` drew into, in pass order
    UnderVeil underVeil;
    const PixelBox* clip = nullptr; // the damage box commands are being carried out in, if any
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

namespace KXGL {

// The device whose recorded commands may sample buffers being rewritten.
extern KXGLDeviceState* gRecordingDevice;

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

// Whether an indexed list draws the engine's quads: v, v+1, v+2, v+2, v+3, v.
inline bool engineQuads(const DrawGeometry& geometry, const Command& command) {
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

// d3d8_device_gl_resources.cpp
IDirect3DSurface8* makeRenderbuffer(IDirect3DDevice8* device, D3DFORMAT format, UINT width, UINT height);
void attachColour(GLenum framebuffer, IDirect3DSurface8* surface);
void attachDepth(GLenum framebuffer, IDirect3DSurface8* surface);
// Gives a depth-stencil surface its storage when it has none; true when it was made.
bool makeDepthStorage(IDirect3DSurface8* surface);

// d3d8_device_gl_state.cpp
void setDefaultStates(KXGLDeviceState* gl);
void applyRenderState(const DWORD* rs, DWORD state);
// Rows of the window's framebuffer run bottom up, those of our targets top down:
// the winding of faces as seen on screen differs between the two.
extern bool gTargetIsWindow;
void forgetAppliedStates(KXGLDeviceState* gl);
void bindTarget(KXGLDeviceState* gl, const Command& command, const CommandObjects& objects);
void applyStates(KXGLDeviceState* gl, const Command& command, const DWORD* rs, const CommandObjects& objects);

// d3d8_device_gl_shaders.cpp
DWORD textureBitsOf(IDirect3DTexture8* const* textures);
// Whether the render states' alpha test can drop a fragment.
inline bool alphaTestDrops(const DWORD* rs) {
    return rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && rs[D3DRS_ALPHAFUNC] < D3DCMP_ALWAYS;
}
Program* findProgram(KXGLDeviceState* gl, DWORD vertexShader, DWORD pixelShader, const DWORD (*stageStates)[32],
                     DWORD textureBits, bool alphaTest);

// d3d8_device_gl_draw.cpp
void replayRecorded(KXGLDeviceState* gl);
// Judges a whole frame not yet carried out; then replayRange carries out
// commands [begin, end) of it, within gl->clip when set (draws whose box
// misses it are left out).
void judgeFrame(KXGLDeviceState* gl, const RecordedFrame& frame);
void replayRange(KXGLDeviceState* gl, const RecordedFrame& frame, size_t begin, size_t end);
void finishRecordedFrame(KXGLDeviceState* gl);
bool sameAsPreviousFrame(const KXGLDeviceState* gl);
// Whether the recorded frame can be drawn straight into a window of this size.
bool drawableStraightToWindow(const KXGLDeviceState* gl, int width, int height);
// Keeps the back-buffer commands just drawn into the window.
void keepShownCommands(KXGLDeviceState* gl);
// Draws the picture shown in the window into the back buffer's own storage.
void fillBackBuffer(KXGLDeviceState* gl);
// Forgets the kept picture: the back buffer is being replaced or drawn anew.
void dropShownCommands(KXGLDeviceState* gl);
// Whether the kept picture reads this texture or index buffer.
bool shownCommandsRead(const KXGLDeviceState* gl, const void* object);
int64_t threadCpuNanoseconds();

// d3d8_device_gl_damage.cpp
// Works out where the commands from frame.shapes.size() on draw.
void shapeCommands(RecordedFrame& frame);
// Draws the recorded frame only where it differs from the previous one.
// Whole: nothing drawn, the frame must be drawn whole. Straight: the back
// buffer changed whole and was drawn straight into the window, as
// `straightPossible` allows (drawableStraightToWindow).
enum class DamageDrawn { Whole, InPart, Straight };
DamageDrawn drawDamage(KXGLDeviceState* gl, bool straightPossible);
// Frees the picture kept under a veil.
void dropUnderVeil(KXGLDeviceState* gl);

// d3d8_device_gl_overdraw.cpp
// Commands from `end` on are left out of the judgement (as not yet recorded).
void judgeCommands(const RecordedFrame& frame, size_t begin, std::vector<DrawVerdict>& verdicts,
                   std::vector<IndexRun>& runs, std::vector<PixelBox>& bands, size_t end = SIZE_MAX);
// Whether a draw sets every pixel of its target whatever the target held:
// opaque quads over all of it.
bool overwritesWholeTarget(const RecordedFrame& frame, size_t index);

// d3d8_device_gl_present.cpp
int markDamage(void* data, SDL_Event* event);

} // namespace KXGL
