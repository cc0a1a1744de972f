// Our stand-in for the slice of Direct3D 8 the engine calls, with the same
// names, argument orders and constants, drawn with OpenGL 3.3 core through SDL2.
//
// How this device differs from a Direct3D one, settled here once:
// - Every render target, the back buffer included, is a framebuffer object
//   whose row 0 is the top of the image, as in Direct3D memory. Drawing into it
//   flips clip-space y; Present blits the back buffer to the window upright.
//   The back buffer therefore keeps its contents after Present (swap effect
//   "copy"), and a texture drawn into samples with Direct3D texture coordinates.
// - Direct3D 8 pixel centres sit on integer coordinates, OpenGL's on half
//   integers: every vertex is moved half a pixel right and down so geometry
//   covers the pixels Direct3D would cover.
// - SetRenderTarget resets the viewport to the whole new target.
// - A null texture on a stage samples as opaque white, so an untextured quad
//   modulated with its vertex colour draws that colour.
// - Textures of a format without alpha (X8R8G8B8, the display format render
//   textures use) sample with alpha 1.
// - Vertex colours are stored B, G, R, A in memory and read that way.
// - Clear ignores the colour write mask and the stencil write mask, as Direct3D's does.
// - The device is never lost: TestCooperativeLevel answers D3D_OK and Present
//   never fails, but Reset rebuilds the back buffer for new present parameters.
// - Clears and draws are recorded and carried out at Present (or earlier when
//   their result is read, or a texture they sample is written). A frame whose
//   recorded clears and draws equal the previous frame's is neither drawn nor
//   presented again, unless the window was exposed or resized meanwhile; a
//   frame that differs is drawn only where it differs (platform/README.md).
// - Present paces itself: it asks for vertical sync and, where presents still
//   come back sooner, sleeps to the display's refresh rate (60 Hz if unknown).
// Only the main thread, the one that created the device, may call into it.
#pragma once

#include "win32.h"

#include <cstdint>
#include <vector>

typedef int32_t HRESULT;
typedef float FLOAT;
typedef uint32_t D3DCOLOR;

#define D3D_OK 0
#define S_OK 0
#define E_FAIL ((HRESULT)0x80004005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define D3DERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)
#define D3DERR_NOTAVAILABLE ((HRESULT)0x8876086A)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define D3DERR_DEVICELOST ((HRESULT)0x88760868)
#define D3DERR_DEVICENOTRESET ((HRESULT)0x88760869)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)

#define D3D_SDK_VERSION 220
#define D3DADAPTER_DEFAULT 0

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

enum D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    // Block-compressed formats are named by their FourCC codes.
    D3DFMT_DXT1 = 0x31545844,
    D3DFMT_DXT3 = 0x33545844,
    D3DFMT_DXT5 = 0x35545844,
};

enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0 };

enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DRESOURCETYPE { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };
enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
enum D3DTRANSFORMSTATETYPE { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_DEPTHSTENCIL 0x00000002L
#define D3DUSAGE_WRITEONLY 0x00000008L
#define D3DUSAGE_SOFTWAREPROCESSING 0x00000010L
#define D3DUSAGE_DYNAMIC 0x00000200L

#define D3DLOCK_READONLY 0x00000010L
#define D3DLOCK_NOOVERWRITE 0x00001000L
#define D3DLOCK_DISCARD 0x00002000L

#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L

#define D3DFVF_XYZ 0x002
#define D3DFVF_NORMAL 0x010
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_TEX1 0x100

#define D3DCOLORWRITEENABLE_RED (1L << 0)
#define D3DCOLORWRITEENABLE_GREEN (1L << 1)
#define D3DCOLORWRITEENABLE_BLUE (1L << 2)
#define D3DCOLORWRITEENABLE_ALPHA (1L << 3)

#define D3DPS_VERSION(major, minor) (0xFFFF0000 | ((major) << 8) | (minor))
#define D3DVS_VERSION(major, minor) (0xFFFE0000 | ((major) << 8) | (minor))

enum D3DRENDERSTATETYPE {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
};

enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_ADDRESSW = 25,
};

enum D3DTEXTUREOP {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_ADD = 7,
};

#define D3DTA_DIFFUSE 0x00000000
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_TFACTOR 0x00000003

enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DCMPFUNC {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DSTENCILOP {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};

enum D3DTEXTUREADDRESS { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum D3DTEXTUREFILTERTYPE { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DFILLMODE { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };

// Vertex shader declarations: a stream token, register tokens, an end token.
enum D3DVSDT_TYPE { D3DVSDT_FLOAT2 = 1, D3DVSDT_FLOAT3 = 2, D3DVSDT_D3DCOLOR = 4 };
#define D3DVSD_STREAM(stream) (0x10000000u | (DWORD)(stream))
#define D3DVSD_REG(reg, type) (0x20000000u | ((DWORD)(type) << 16) | (DWORD)(reg))
#define D3DVSD_END() 0xFFFFFFFFu

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

struct D3DCAPS8 {
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
};

struct D3DVIEWPORT8 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

struct D3DLOCKED_RECT {
    int Pitch;
    void* pBits;
};

struct D3DMATRIX {
    float m[4][4];
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// Reference counting as COM does it: the creator holds one reference.
class D3DUnknown {
public:
    D3DUnknown() = default;
    D3DUnknown(const D3DUnknown&) = delete;
    D3DUnknown& operator=(const D3DUnknown&) = delete;
    ULONG AddRef() { return ++mRefs; }
    ULONG Release();

protected:
    virtual ~D3DUnknown() = default;

private:
    ULONG mRefs = 1;
};

class IDirect3DDevice8;
class IDirect3DTexture8;

class IDirect3DSurface8 : public D3DUnknown {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);

    // Layer internals.
    IDirect3DSurface8(IDirect3DDevice8* device, IDirect3DTexture8* texture, D3DFORMAT format, UINT width,
                      UINT height);
    ~IDirect3DSurface8() override;
    IDirect3DDevice8* device;
    IDirect3DTexture8* texture; // the texture whose level 0 this is, or null
    D3DFORMAT format;
    UINT width;
    UINT height;
    unsigned renderbuffer = 0; // colour or depth-stencil storage when not a texture level
    uint64_t serial;           // names the storage: the texture's serial for a texture level
    bool depthClearPending = false;  // cleared depth not yet written: done when a draw first tests it
    float depthClearValue = 1.0f;
    bool storageMade = false;  // a renderbuffer gets its storage when first needed
    int64_t countedBytes = 0;  // what the memory ledger holds for the renderbuffer
};

class IDirect3DTexture8 : public D3DUnknown {
public:
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface);
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    DWORD GetLevelCount() { return levels; }
    // Rows are top first, pixels B, G, R, A in memory, as Direct3D keeps them.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

    // Layer internals.
    IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool);
    ~IDirect3DTexture8() override;
    IDirect3DDevice8* device;
    UINT width;
    UINT height;
    UINT levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    unsigned name = 0;
    unsigned char* lockBits = nullptr;
    UINT lockLevel = 0;
    uint64_t serial;          // never reused, unlike GL names
    uint32_t version = 0;     // counts uploads
    uint64_t pendingUse = 0;  // the batch of recorded draws that last sampled it
    uint32_t opaqueLevels = 0;  // a bit per level whose last upload had full alpha in every texel
    std::vector<uint8_t> opaqueBlocks;  // level 0 in blocks of 16 × 16 texels: 1 where every alpha is full
    int64_t countedBytes = 0;  // what the memory ledger holds for its levels
};

class IDirect3DVertexBuffer8 : public D3DUnknown {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();

    // Layer internals: the bytes live in memory and reach the GPU when drawn.
    IDirect3DVertexBuffer8(UINT length, DWORD usage, DWORD fvf);
    ~IDirect3DVertexBuffer8() override;
    UINT length;
    DWORD usage;
    DWORD fvf;
    BYTE* bytes;
    unsigned name = 0;
    bool locked = false;
};

class IDirect3DIndexBuffer8 : public D3DUnknown {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();

    IDirect3DIndexBuffer8(UINT length, D3DFORMAT format);
    ~IDirect3DIndexBuffer8() override;
    UINT length;
    D3DFORMAT format;
    BYTE* bytes;
    unsigned name = 0;
    bool locked = false;
    uint64_t serial;
    uint32_t version = 0;
    uint64_t pendingUse = 0;
};

struct KXGLDeviceState;

class IDirect3DDevice8 : public D3DUnknown {
public:
    HRESULT TestCooperativeLevel();
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion);
    HRESULT GetDeviceCaps(D3DCAPS8* caps);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer);

    HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface);
    // The viewport always covers the whole current render target.
    HRESULT GetViewport(D3DVIEWPORT8* viewport);
    HRESULT GetRenderTarget(IDirect3DSurface8** surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface);
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil);

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount);

    // Shader handles are small numbers; a vertex shader "handle" that is an
    // FVF code (below 0x10000) selects fixed-function vertex processing.
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage);
    HRESULT SetVertexShader(DWORD handle);
    HRESULT DeleteVertexShader(DWORD handle);
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count);
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle);
    HRESULT SetPixelShader(DWORD handle);
    HRESULT DeletePixelShader(DWORD handle);
    HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count);

    // Layer internals.
    explicit IDirect3DDevice8(KXGLDeviceState* state);
    ~IDirect3DDevice8() override;
    KXGLDeviceState* gl;
};

class IDirect3D8 : public D3DUnknown {
public:
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device);
};

IDirect3D8* Direct3DCreate8(UINT sdkVersion);

namespace KXP {

// Reads pixels of a render target (the back buffer or a texture level) into
// 0xAARRGGBB values, rows top first. Tests use it to check what was drawn.
bool readSurfacePixels(IDirect3DSurface8* surface, int x, int y, int width, int height, uint32_t* out);

// Refuses the next CreateDevice calls whose behaviour flags match, so tests
// can walk the vertex-processing fallbacks. 0 refuses nothing.
void setRefusedDeviceFlags(DWORD flags);

// While set, render-target textures and depth-stencil surfaces are refused
// with D3DERR_OUTOFVIDEOMEMORY, as a driver short of memory would.
void setOutOfVideoMemory(bool outOfMemory);

// Makes the next TestCooperativeLevel calls answer this code (D3D_OK to stop)
// and Present answer D3DERR_DEVICELOST while it is not D3D_OK, as a device
// that lost its display would.
void simulateDeviceLoss(HRESULT cooperativeLevel);

// What the device has done since it was created. Fragment counts come from a
// pipeline-statistics query that runs only while counting is switched on.
struct FrameStatistics {
    uint64_t frames = 0;         // Present calls that succeeded
    uint64_t presents = 0;       // of them, the ones drawn and shown
    uint64_t fragments = 0;      // fragment shader invocations while counting
    uint64_t countedFrames = 0;  // presents drawn while counting
    uint64_t glCpuNanoseconds = 0;  // the calling thread's CPU spent drawing and presenting
    uint64_t partialPresents = 0;     // of presents, the ones drawn only where they changed
    uint64_t checkedPresents = 0;     // of those, the ones drawn whole again and compared
    uint64_t mismatchedPresents = 0;  // of those, the ones whose picture differed from the whole frame's
    uint64_t underVeilPresents = 0;   // of partial presents, the ones that copied back a picture kept under a fade
    uint64_t programsBuilt = 0;       // GL programs compiled for the shaders and fixed-pipeline states drawn
};
FrameStatistics frameStatistics();
void setFragmentCounting(bool enabled);

// Damage tracking: on (the default), a frame is drawn only where it differs
// from the last one presented; off (also GLINTMOOR_WHOLE_FRAMES=1), every
// frame is drawn whole. Checking (also GLINTMOOR_DAMAGE_CHECK=1) draws every
// frame drawn in part whole again and compares the two pictures (the
// statistics count the frames that differ). Both apply to the device there is
// and to devices made later.
void setDamageTracking(bool enabled);
void setDamageCheck(bool enabled);

} // namespace KXP
