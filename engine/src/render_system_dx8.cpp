/*
 * Draws the engine's frames through Direct3D 8. init creates the device, falling back from
 * hardware to mixed to software vertex processing. reset then rebuilds every default-pool
 * resource: two render textures with their sprites, a dynamic vertex buffer and a fixed quad index
 * buffer. Each frame, beginFrame binds the virtual-resolution texture and locks the vertex buffer,
 * and draw copies RenderData into it, batching while texture, blend, primitive and address mode
 * match; flush unlocks, issues one draw call and relocks with discard. endFrame draws the fade,
 * composites the texture onto the back buffer at the screen fit (optionally through the distortion
 * shader) and draws the cursor, while a non-null mVertexWritePointer marks a locked buffer draw
 * may write.
 */
#include "render_system_dx8.h"

#include "application.h"
#include "config_manager.h"
#include "engine_notification_dispatcher.h"
#include "fatal_error.h"
#include "file_system.h"
#include "log_system.h"
#include "screen_fit.h"
#include "texture_dx8.h"
#include "texture_manager.h"
#include "video_surface_streamer.h"

#include "kx_d3dx8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KX {

namespace {

// Vertices the dynamic buffer holds: a single draw larger than this is refused, and a batch that
// would pass it is flushed first. At four vertices a quad it matches the index buffer's 1000
// quads.
constexpr uint32_t kVertexBufferVertices = 4000;
// Six 16-bit indices per quad, 12000 bytes in all; the highest index, 4 × 999 + 3 = 3999, fits in
// 16 bits.
constexpr uint32_t kIndexBufferQuads = 1000;
// setCamera treats position, angle and scale changes at or below this as no change.
constexpr float kCameraEpsilon = 1.1920929e-7f;

// Reports through assertFailed and then traps; it never returns.
[[noreturn]] void renderFatal(const char* description, int line) {
    assertFailed("KX", description, "render_system_dx8", line);
    breakpointTrap();
}

// Fills a four-vertex quad: top left, top right, bottom right, bottom left.
void setQuad(RenderData& quad, float x, float y, float w, float h, uint32_t argb) {
    // Reallocates only when the quad lacks exactly four vertices; otherwise every field is
    // overwritten in place.
    if (!quad.vertices || quad.vertices->count != 4) {
        quad.allocateVertices(4);
    }
    // For x 10, y 20, w 100, h 50 the corners are (10,20), (110,20), (110,70) and (10,70), with
    // texture coordinates running 0 to 1 across them.
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        quad.setPosition(i, xs[i], ys[i]);
        quad.setDiffuse(i, argb);
        quad.setTexCoord(i, us[i], vs[i]);
    }
}

// Each channel is scaled by 255 and truncated, so inputs belong in 0 to 1: alpha 0.5 gives 127,
// which is 0x7F000000 with black.
uint32_t colorFromFloats(float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFFu; };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

float vectorLength(float x, float y) { return std::sqrt(x * x + y * y); }

// Copies the 2×2 linear part and the third row's translation into row 3 of an identity 4×4, the
// row-vector layout D3DX matrices multiply in.
void toMatrix(D3DXMATRIX& out, const Matrix3& m) {
    D3DXMatrixIdentity(&out);
    out.m[0][0] = m.m[0][0];
    out.m[0][1] = m.m[0][1];
    out.m[1][0] = m.m[1][0];
    out.m[1][1] = m.m[1][1];
    out.m[3][0] = m.m[2][0];
    out.m[3][1] = m.m[2][1];
}

} // namespace

// ---------------------------------------------------------------- base

RenderSystemBase::RenderSystemBase(Application* application) : mDevice(nullptr), mApplication(application) {
    // Starts with one null bound texture and mBatchStateApplied false, so the first draw sets
    // every state itself.
    resetBatchState();
}

RenderSystemBase::~RenderSystemBase() {
    // The batch state's texture entry is a plain pointer, not a reference.
    mBatchState.textures.clear();
    // Deleting the line batch runs RenderData's destructor, which frees its vertices and releases
    // its textures.
    delete mLineBatch;
}

void RenderSystemBase::releaseBuffers() {
    // Only the line batch holds counted references; the batch state merely
    // remembers which texture is bound, so it is forgotten, not released.
    mBatchState.textures.clear();
    // Keeps the single-entry list resetBatchState sets up, so draw's texture comparison sees null
    // as bound.
    mBatchState.textures.push_back(nullptr);
    mBatchState.freeVertices();
    if (mLineBatch) {
        mLineBatch->releaseTextures();
        mLineBatch->freeVertices();
    }
}

// Nothing is set on the device here; with mBatchStateApplied false the next draw sets its own
// texture, blend and address mode whatever is recorded.
void RenderSystemBase::resetBatchState() {
    mBatchState.textures.clear();
    mBatchState.textures.push_back(nullptr);
    mBatchState.primitiveType = 0;
    mBatchState.blendMode = 1;
    mBatchState.addressMode = 0;
    mBatchStateApplied = false;
}

// Counts statistics only, for quads (primitive type 0) with at least four vertices and an even
// count. Each group of four is split into triangles (0,1,2) and (0,2,3), each of area ½|a||b|sin
// θ; a unit square gives 0.5 + 0.5 = 1, which is then multiplied by the camera's x and y scale. An
// even count that is not a multiple of four leaves its last two vertices out.
void RenderSystemBase::addDrawnArea(const RenderData& data) {
    if (!mStatisticsEnabled || data.primitiveType != 0 || !data.vertices) {
        return;
    }
    uint32_t count = data.vertices->count;
    if (count < 4 || (count & 1) != 0) {
        return;
    }
    // Only the first two floats of each position are read; z is ignored.
    int offset = getVertexOffset(kVertexPosition);
    auto point = [&](uint32_t i, float& x, float& y) {
        float xy[2];
        memcpy(xy, data.vertex(i) + offset, sizeof(xy));
        x = xy[0];
        y = xy[1];
    };
    // A zero-length edge yields cosine 1, so angle and area 0; the cosine is clamped so that
    // rounding past ±1 never reaches acos.
    auto angle = [](float ax, float ay, float bx, float by) {
        float la = vectorLength(ax, ay);
        float lb = vectorLength(bx, by);
        float dot = la > 0.0f && lb > 0.0f ? (ax * bx + ay * by) / (la * lb) : 1.0f;
        if (dot <= -1.0f) {
            return 3.14159265f;
        }
        if (dot >= 1.0f) {
            return 0.0f;
        }
        return std::acos(dot);
    };
    for (uint32_t q = 0; q + 4 <= count; q += 4) {
        float x0, y0, x1, y1, x2, y2, x3, y3;
        point(q, x0, y0);
        point(q + 1, x1, y1);
        point(q + 2, x2, y2);
        point(q + 3, x3, y3);
        float ax = x1 - x0, ay = y1 - y0, bx = x2 - x0, by = y2 - y0, cx = x3 - x0, cy = y3 - y0;
        float area = 0.5f * vectorLength(ax, ay) * vectorLength(bx, by) * std::sin(angle(ax, ay, bx, by)) +
                     0.5f * vectorLength(bx, by) * vectorLength(cx, cy) * std::sin(angle(bx, by, cx, cy));
        // Accumulates over the frame; endFrame zeroes it.
        mDrawnArea += area * mCamera.scale.x * mCamera.scale.y;
    }
}

// ---------------------------------------------------------------- device creation

RenderSystemDX8::RenderSystemDX8(Application* application) : RenderSystemBase(application) {
    // The device holder is allocated here and deleted by this class's destructor, which runs after
    // RenderSystem's has released the COM objects in it.
    mDevice = new RenderDeviceDX8;
}

RenderSystemDX8::~RenderSystemDX8() { delete mDevice; }

// Returns false only when the display mode cannot be read; a missing Direct3D, or a device that no
// vertex processing mode can create, is fatal.
bool RenderSystemDX8::init() {
    RenderDeviceDX8* d = mDevice;
    d->d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d->d3d) {
        renderFatal("Failed to initialize Direct3D8", 66);
    }
    // The back buffer takes the desktop's current format and the window's client size, with a
    // 16-bit automatic depth buffer.
    D3DDISPLAYMODE mode;
    if (FAILED(d->d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        return false;
    }
    AppWindow* window = mApplication->getWindow();
    D3DPRESENT_PARAMETERS& pp = d->presentParameters;
    memset(&pp, 0, sizeof(pp));
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.BackBufferFormat = mode.Format;
    pp.BackBufferCount = 1;
    pp.BackBufferWidth = static_cast<UINT>(window->clientWidth);
    pp.BackBufferHeight = static_cast<UINT>(window->clientHeight);
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.hDeviceWindow = window->window;

    // Tries hardware, then mixed, then software vertex processing, logging each failure before the
    // next try.
    if (FAILED(d->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window->window,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &d->device))) {
        writeLog("ERROR: Failed to create d3d device with D3DCREATE_HARDWARE_VERTEXPROCESSING, trying "
                 "D3DCREATE_MIXED_VERTEXPROCESSING");
        if (FAILED(d->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window->window,
                                        D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &d->device))) {
            writeLog("ERROR: Failed to create d3d device with D3DCREATE_MIXED_VERTEXPROCESSING, trying "
                     "D3DCREATE_SOFTWARE_VERTEXPROCESSING");
            // Only the software device makes vertex shaders use software processing, the usage
            // createVertexShader passes on.
            d->vertexShaderUsage = D3DUSAGE_SOFTWAREPROCESSING;
            if (FAILED(d->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window->window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d->device))) {
                d->d3d->Release();
                d->d3d = nullptr;
                renderFatal("ERROR! Failed to create DirectX device.", 104);
            }
        }
    }
    // The cast requires this object to be a RenderSystem; init ends by reading capabilities and
    // then building every resource through reset.
    RenderSystem* self = static_cast<RenderSystem*>(this);
    self->checkCapabilities();
    self->reset();
    return true;
}

// ---------------------------------------------------------------- render system

RenderSystem::RenderSystem(Application* application)
    : RenderSystemDX8(application), mDistortionProgram(new ShaderProgram) {
    // The transposed copy stays identity until setTransforms fills it.
    D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&mTransposedTransform));
}

// Shader programs are deleted while the device still exists, and the device is released before the
// Direct3D object that created it.
RenderSystem::~RenderSystem() {
    releaseShaderProgram(mDistortionProgram);
    delete mDistortionProgram;
    mDistortionProgram = nullptr;
    releaseDefaultPool();
    delete mFadeSprite;
    mFadeSprite = nullptr;
    RenderDeviceDX8* d = mDevice;
    if (d->device) {
        d->device->Release();
        d->device = nullptr;
    }
    if (d->d3d) {
        d->d3d->Release();
        d->d3d = nullptr;
    }
}

// Drops every default-pool resource and device binding, so the device holds none of them when
// reset or released. That covers the sprites (whose destructors release their texture references),
// the three cached surfaces, both render textures, the bound stream, indices and textures, and
// both buffers.
void RenderSystem::releaseDefaultPool() {
    RenderDeviceDX8* d = mDevice;
    delete d->mainSprite;
    d->mainSprite = nullptr;
    delete mDistortionSprite;
    mDistortionSprite = nullptr;
    // GetRenderTarget, GetDepthStencilSurface and the create call each handed out one reference,
    // released here.
    IDirect3DSurface8** surfaces[3] = {&d->backBufferSurface, &d->backBufferDepthSurface,
                                       &d->renderTextureDepthSurface};
    for (IDirect3DSurface8** surface : surfaces) {
        if (*surface) {
            (*surface)->Release();
            *surface = nullptr;
        }
    }
    // The render textures leave the texture manager whatever their counts; at
    // shut-down the manager has already destroyed them.
    if (TextureManager* textures = TextureManager::instance()) {
        // Without a manager the pointers are only cleared.
        if (d->mainTexture) {
            textures->removeTexture(d->mainTexture);
        }
        if (mDistortionTexture) {
            textures->removeTexture(mDistortionTexture);
        }
    }
    d->mainTexture = nullptr;
    mDistortionTexture = nullptr;
    if (d->device) {
        d->device->SetStreamSource(0, nullptr, static_cast<UINT>(getVertexStride()));
        d->device->SetIndices(nullptr, 0);
        for (DWORD stage = 0; stage < 2; ++stage) {
            d->device->SetTexture(stage, nullptr);
        }
    }
    // A buffer still locked mid-frame is unlocked before it is released.
    if (d->vertexBuffer) {
        if (mVertexWritePointer) {
            d->vertexBuffer->Unlock();
            mVertexWritePointer = nullptr;
        }
        d->vertexBuffer->Release();
        d->vertexBuffer = nullptr;
    }
    if (d->indexBuffer) {
        d->indexBuffer->Release();
        d->indexBuffer = nullptr;
    }
}

// Reads the HAL caps; the two shader flags gate shader creation and the distortion layer. An
// unsupported D24S8 depth format is only logged: createRenderTextures still asks for it and copes
// with a refusal.
void RenderSystem::checkCapabilities() {
    RenderDeviceDX8* d = mDevice;
    D3DDISPLAYMODE mode;
    if (!d->d3d || FAILED(d->d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
        return;
    }
    D3DCAPS8 caps;
    memset(&caps, 0, sizeof(caps));
    d->d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    mPixelShader14 = caps.PixelShaderVersion >= D3DPS_VERSION(1, 4);
    mVertexShader11 = caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
    if (!mPixelShader14) {
        writeLog("WARNING! Pixel Shader 1.4 is not supported");
    }
    if (!mVertexShader11) {
        writeLog("WARNING! Vertex Shader 1.1 is not supported");
    }
    writeLog("Device Capabilities...");
    writeLog("  Pixel Shader 1.4: %s", mPixelShader14 ? "SUPPORTED" : "NOT SUPPORTED");
    writeLog("  Vertex Shader 1.1: %s", mVertexShader11 ? "SUPPORTED" : "NOT SUPPORTED");
    writeLog("  MaxTextureWidth: %i", static_cast<int>(caps.MaxTextureWidth));
    writeLog("  MaxTextureHeight: %i", static_cast<int>(caps.MaxTextureHeight));
    if (FAILED(d->d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, D3DFMT_D24S8))) {
        writeLog("WARNING! Depth-stencil texture is not supported.");
    }
}

// Zero or negative values hand the size back to the configured platform or to the window.
void RenderSystem::setVirtualResolution(int width, int height) {
    mVirtualWidth = width;
    mVirtualHeight = height;
}

// The frame is drawn at the configured resolution whatever the window's size:
// layouts, the pointer's mapping and the screen fit all count in it. Only
// without a configured resolution does the window's client size stand in.
int RenderSystem::getVirtualWidth() const {
    if (mVirtualWidth > 0) {
        return mVirtualWidth;
    }
    // The platform size counts only when both its width and height are positive.
    const ConfigManager* config = ConfigManager::instance();
    if (config && config->mCurrentPlatform && config->mCurrentPlatform->width > 0 &&
        config->mCurrentPlatform->height > 0) {
        return config->mCurrentPlatform->width;
    }
    return mApplication->getWindow()->clientWidth;
}

int RenderSystem::getVirtualHeight() const {
    if (mVirtualHeight > 0) {
        return mVirtualHeight;
    }
    const ConfigManager* config = ConfigManager::instance();
    if (config && config->mCurrentPlatform && config->mCurrentPlatform->width > 0 &&
        config->mCurrentPlatform->height > 0) {
        return config->mCurrentPlatform->height;
    }
    return mApplication->getWindow()->clientHeight;
}

ScreenFit RenderSystem::getScreenFit(float windowWidth, float windowHeight) const {
    // The same placement the mouse is mapped back through, for every fit type.
    ScreenFit fit;
    float vw = static_cast<float>(getVirtualWidth());
    float vh = static_cast<float>(getVirtualHeight());
    // Without a positive virtual size the default ScreenFit is returned.
    if (vw <= 0.0f || vh <= 0.0f) {
        return fit;
    }
    // The fit type, workspace zoom and minimal aspect all come from the current settings on each
    // call.
    ScreenFitSettings settings = currentScreenFitSettings();
    computeScreenFit(Vector2<float>(vw, vh), Vector2<float>(windowWidth, windowHeight), settings.fitType,
                     settings.workspaceZoom, settings.minimalAspect, fit.size, fit.offset, fit.scale);
    return fit;
}

// Order matters: default-pool resources go before Reset, the texture manager hears of the loss
// before the reset and of the reset after it, and render textures, buffers and fixed states are
// then rebuilt on the reset device. Reached from init, and from beginFrame when a lost device is
// ready to reset or the window's size changed.
void RenderSystem::reset() {
    writeLog("Resetting DirectX device...");
    // Before init has created a device there is nothing to reset.
    if (!mDevice->device) {
        return;
    }
    mFrameOpen = false;
    releaseDefaultPool();
    TextureManager* textures = TextureManager::checkInstance();
    textures->destroyDeferredTextures();
    textures->onDeviceLost();
    resetDeviceToWindow(*textures);
    createRenderTextures(*textures);
    // When the index buffer cannot be locked the rest is skipped, leaving deviceLost and the batch
    // counters as they were.
    if (!createGeometryBuffers()) {
        return;
    }
    Sleep(100);
    setFixedDeviceStates();

    // The counters start over, since no batch survives the reset.
    mTrianglesThisFrame = 0;
    mDrawCallsThisFrame = 0;
    mVerticesInBatch = 0;
    mQuadsInBatch = 0;
    // The reset device has its default states again: what the batch state
    // recorded no longer holds, so the next submission applies its own.
    resetBatchState();
    // beginFrame tests the cooperative level only while this flag is set.
    mDevice->deviceLost = false;

    // The fade sprite is rebuilt at the current virtual size before listeners hear that the device
    // is back.
    recreateFadeSprite();
    sendEngineEvent(kEngineEventDeviceRestored);
    writeLog("Resetting done.");
}

// Resets the device with a back buffer of the window's client size and
// recreates the render textures' device objects; a device that cannot be
// reset is fatal.
void RenderSystem::resetDeviceToWindow(TextureManager& textures) {
    RenderDeviceDX8* d = mDevice;
    AppWindow* window = mApplication->getWindow();
    d->presentParameters.BackBufferWidth = static_cast<UINT>(window->clientWidth);
    d->presentParameters.BackBufferHeight = static_cast<UINT>(window->clientHeight);
    writeLog("RenderSystem::reset, mWndWidth %i, mWndHeight %i", window->clientWidth, window->clientHeight);
    // onDeviceReset runs only after a successful Reset; any failure is logged with its code and is
    // fatal.
    HRESULT hr = d->device->Reset(&d->presentParameters);
    if (SUCCEEDED(hr)) {
        textures.onDeviceReset();
    }
    if (FAILED(hr)) {
        writeLog("Failed to reset dx8 device");
        if (hr == D3DERR_OUTOFVIDEOMEMORY) {
            writeLog("error code: D3DERR_OUTOFVIDEOMEMORY");
        } else if (hr == D3DERR_INVALIDCALL) {
            writeLog("error code: D3DERR_INVALIDCALL");
        } else if (hr == E_OUTOFMEMORY) {
            writeLog("error code: E_OUTOFMEMORY");
        } else {
            writeLog("error code: %i", static_cast<int>(hr));
        }
        renderFatal("Failed to reset DX8 device.", 158);
    }
}

// The render textures: the virtual screen, clamped to the window per axis
// (the texture manager sizes them from the viewport the reset left), each
// with its sprite, and the depth-stencil surface drawing into them uses.
void RenderSystem::createRenderTextures(TextureManager& textures) {
    RenderDeviceDX8* d = mDevice;
    int vw = getVirtualWidth();
    int vh = getVirtualHeight();
    // Pairs each render texture with the sprite that draws it: index 0 is the main picture, index
    // 1 the distortion layer.
    Texture** targets[2] = {&d->mainTexture, &mDistortionTexture};
    RenderData** sprites[2] = {&d->mainSprite, &mDistortionSprite};
    for (int i = 0; i < 2; ++i) {
        *targets[i] = textures.createRenderTexture();
        // Each sprite takes a reference on its texture, dropped when releaseDefaultPool deletes
        // the sprite.
        RenderData* sprite = new RenderData;
        sprite->addTexture(*targets[i]);
        // Clamped: with wrapping, the filtered edge rows and columns of the
        // scaled picture would take in the opposite edge's pixels.
        sprite->addressMode = 2;
        // Sized to the texture for now; endFrame places the main sprite at the screen fit before
        // drawing it.
        setQuad(*sprite, 0.0f, 0.0f, float((*targets[i])->getWidth()), float((*targets[i])->getHeight()),
                0xFFFFFFFFu);
        *sprites[i] = sprite;
    }
    // The depth-stencil surface follows the virtual size, at least 1 × 1.
    UINT depthWidth = static_cast<UINT>(vw > 0 ? vw : 1);
    UINT depthHeight = static_cast<UINT>(vh > 0 ? vh : 1);
    if (FAILED(d->device->CreateDepthStencilSurface(depthWidth, depthHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE,
                                                    &d->renderTextureDepthSurface))) {
        // Drawing goes on without masks; the next reset tries again.
        d->renderTextureDepthSurface = nullptr;
    }
}

// The batch's vertex buffer and the index buffer of its quads, bound to the
// device; false when the index buffer cannot be filled.
bool RenderSystem::createGeometryBuffers() {
    RenderDeviceDX8* d = mDevice;
    int stride = updateVertexLayout();
    DWORD fvf = getVertexFVF();
    // Room for kVertexBufferVertices at the current stride, e.g. 4000 × 24 = 96000 bytes with
    // flags 21; failure is fatal.
    if (FAILED(d->device->CreateVertexBuffer(kVertexBufferVertices * static_cast<UINT>(stride), D3DUSAGE_DYNAMIC,
                                             fvf, D3DPOOL_DEFAULT, &d->vertexBuffer))) {
        renderFatal("Failed to create DirectX Vertex Buffer", 190);
    }
    // Given a format value rather than a shader handle, Direct3D 8 runs the fixed-function
    // pipeline on this layout.
    d->device->SetVertexShader(fvf);
    d->device->SetStreamSource(0, d->vertexBuffer, static_cast<UINT>(stride));

    // Creation failure is fatal; a failed lock below only returns false.
    if (FAILED(d->device->CreateIndexBuffer(kIndexBufferQuads * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                            D3DPOOL_DEFAULT, &d->indexBuffer))) {
        renderFatal("Failed to create DirectX Index Buffer", 203);
    }
    BYTE* bytes = nullptr;
    if (FAILED(d->indexBuffer->Lock(0, 0, &bytes, 0))) {
        return false;
    }
    auto* indices = reinterpret_cast<uint16_t*>(bytes);
    // Quad q uses vertices 4q to 4q+3 in setQuad's corner order, as triangles (v, v+1, v+2) and
    // (v+2, v+3, v); quad 1 gives 4, 5, 6, 6, 7, 4. Every batch starts at vertex 0, so this one
    // fixed buffer serves every flush.
    for (uint32_t q = 0; q < kIndexBufferQuads; ++q) {
        auto v = static_cast<uint16_t>(4 * q);
        uint16_t* quad = indices + 6 * q;
        quad[0] = v;
        quad[1] = static_cast<uint16_t>(v + 1);
        quad[2] = static_cast<uint16_t>(v + 2);
        quad[3] = static_cast<uint16_t>(v + 2);
        quad[4] = static_cast<uint16_t>(v + 3);
        quad[5] = v;
    }
    d->indexBuffer->Unlock();
    d->device->SetIndices(d->indexBuffer, 0);
    return true;
}

// Textured, alpha-blended drawing without culling, lighting, depth or
// stencil; pixels of alpha 0 are never written.
void RenderSystem::setFixedDeviceStates() {
    IDirect3DDevice8* dev = mDevice->device;
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    // The same destination blend that draw's blend mode 0 selects.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 1);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// The fade sprite: untextured black over the whole virtual screen.
void RenderSystem::recreateFadeSprite() {
    delete mFadeSprite;
    mFadeSprite = new RenderData;
    // A null texture entry: draw's readiness check passes it and draw binds no texture.
    mFadeSprite->textures.push_back(nullptr);
    // Opaque black for now; endFrame rewrites the alpha of all four vertices from the brightness
    // each frame.
    setQuad(*mFadeSprite, 0.0f, 0.0f, float(getVirtualWidth()), float(getVirtualHeight()), 0xFF000000u);
}

// Does nothing for a null or unbacked texture or when level 0 cannot be fetched; the surface
// reference GetSurfaceLevel adds is released once the device has bound it.
void RenderSystem::setRenderTargetTexture(Texture* texture, IDirect3DSurface8* depth) {
    if (!texture || !texture->getHandle()) {
        return;
    }
    IDirect3DSurface8* surface = nullptr;
    if (SUCCEEDED(texture->getHandle()->GetSurfaceLevel(0, &surface))) {
        mDevice->device->SetRenderTarget(surface, depth);
        surface->Release();
    }
}

void RenderSystem::beginFrame() {
    RenderDeviceDX8* d = mDevice;
    // Cleared first, so every early return below leaves a closed frame that endFrame and draw
    // skip.
    mFrameOpen = false;
    if (!d->device || !d->vertexBuffer) {
        return;
    }
    if (d->deviceLost) {
        writeLog("DEVICE LOST!");
        // While the device is still lost no frame is drawn this time; once it can be reset, reset
        // rebuilds everything before drawing goes on.
        HRESULT hr = d->device->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST) {
            return;
        }
        if (hr == D3DERR_DEVICENOTRESET) {
            reset();
        }
    }
    // The window system resized the client area without a reset (a full
    // screen that no window manager applied, say): the back buffer follows
    // the window, so that each frame is drawn at the size shown rather than
    // drawn at another size and scaled at every Present. A lost device waits
    // for its own reset, above.
    AppWindow* window = mApplication->getWindow();
    if (window->clientWidth > 0 && window->clientHeight > 0 &&
        (d->presentParameters.BackBufferWidth != static_cast<UINT>(window->clientWidth) ||
         d->presentParameters.BackBufferHeight != static_cast<UINT>(window->clientHeight)) &&
        d->device->TestCooperativeLevel() == D3D_OK) {
        reset();
    }
    // Fetched before the render texture is bound, so these hold the back buffer and its depth
    // surface, which endFrame switches back to; releaseDefaultPool releases them.
    if (!d->backBufferSurface) {
        d->device->GetRenderTarget(&d->backBufferSurface);
    }
    if (!d->backBufferDepthSurface) {
        d->device->GetDepthStencilSurface(&d->backBufferDepthSurface);
    }
    // Without the virtual screen's texture (refused at the last reset, and
    // reported there) there is nothing to draw into; the next reset retries.
    if (!d->mainTexture || !d->mainTexture->getHandle()) {
        return;
    }
    setRenderTargetTexture(d->mainTexture, d->renderTextureDepthSurface);
    // The clear colour is forced opaque by ORing in alpha 0xFF.
    d->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u | mClearColor, 1.0f, 0);
    // Drawing within the frame counts in virtual pixels.
    setTransforms(getVirtualWidth(), getVirtualHeight());
    d->device->BeginScene();
    BYTE* bytes = nullptr;
    // Discard hands back a fresh buffer; on failure the scene is ended and the frame stays closed.
    if (FAILED(d->vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD))) {
        d->device->EndScene();
        return;
    }
    // From here draw may copy vertices into the buffer.
    mVertexWritePointer = bytes;
    mTrianglesThisFrame = 0;
    mDrawCallsThisFrame = 0;
    mDistortionDrawnThisFrame = false;
    d->device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    mFrameOpen = true;
}

void RenderSystem::endFrame() {
    RenderDeviceDX8* d = mDevice;
    // A frame that never started (lost device) has nothing to finish: no
    // buffer is locked and no scene is open.
    if (!mFrameOpen) {
        return;
    }
    d->device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // The composite needs shader 1.4 support, a distortion layer drawn this frame and a ready
    // program.
    bool distortion = mPixelShader14 && mDistortionDrawnThisFrame && mDistortionProgram->ready;
    if (mFadeSprite && mBrightness < 1.0f) {
        const float brightness = std::clamp(mBrightness, 0.0f, 1.0f);
        // Brightness 0.25 gives alpha 0.75, byte 191, colour 0xBF000000: black drawn over the
        // frame at 75%.
        uint32_t colour = colorFromFloats(0.0f, 0.0f, 0.0f, 1.0f - brightness);
        for (uint32_t i = 0; i < 4; ++i) {
            mFadeSprite->setDiffuse(i, colour);
        }
        draw(mFadeSprite);
    }
    // The fade and everything batched go into the main texture before the target changes.
    flush();

    AppWindow* window = mApplication->getWindow();
    ScreenFit fit = getScreenFit(float(window->clientWidth), float(window->clientHeight));

    flush();
    // Switches back to the surfaces saved in beginFrame; clearing to black fills whatever the fit
    // leaves uncovered.
    d->device->SetRenderTarget(d->backBufferSurface, d->backBufferDepthSurface);
    d->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);

    // The composite is drawn with a default camera at window size; the frame's camera is restored
    // at the end.
    CameraState saved = mCamera;
    mCamera = CameraState();
    setTransforms(window->clientWidth, window->clientHeight);

    // The application gets the fit's size and offset before the picture is composited.
    mApplication->onEndFrame(&fit.size, &fit.offset);

    if (distortion) {
        beginDistortionComposite();
    }
    // The main picture is stretched over the fit rectangle, its texture clamped by the sprite's
    // address mode.
    setQuad(*d->mainSprite, fit.offset.x, fit.offset.y, fit.size.x, fit.size.y, 0xFFFFFFFFu);
    draw(d->mainSprite);
    flush();
    if (distortion) {
        endDistortionComposite();
    }

    // The cursor is drawn over the composite at the fit's scale.
    mApplication->drawCursor(fit.scale);
    flush();

    // Restoring goes through setCamera, which resets the transforms only when the saved camera
    // differs from the default one.
    setCamera(saved);

    // Unlocked before EndScene; the last flush left the buffer relocked.
    if (mVertexWritePointer) {
        d->vertexBuffer->Unlock();
        mVertexWritePointer = nullptr;
    }
    d->device->EndScene();
    mDrawnArea = 0.0f;
    // Textures waiting for creation and video frames are handled after the scene ends.
    TextureManager::checkInstance()->createPendingTextures();
    if (VideoSurfaceStreamer* streamer = VideoSurfaceStreamer::instance()) {
        streamer->uploadAll();
    }
    // The next frame's first draw then sets every device state again.
    resetBatchState();
    mTrianglesThisFrame = 0;
    mDrawCallsThisFrame = 0;
    mVerticesInBatch = 0;
    mQuadsInBatch = 0;
    mFrameOpen = false;
}

// Does nothing without both shader versions or an open frame. Whatever was batched goes to the
// main texture first, and the layer is cleared only on its first use in a frame, so several layers
// in one frame add up.
void RenderSystem::beginDistortionLayer() {
    if (!mPixelShader14 || !mVertexShader11 || !mFrameOpen) {
        return;
    }
    flush();
    setRenderTargetTexture(mDistortionTexture, nullptr);
    if (!mDistortionDrawnThisFrame) {
        mDevice->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x007F7FFFu, 1.0f, 0);
    }
    setTransforms(getVirtualWidth(), getVirtualHeight());
    // endFrame composites through the distortion shader only when this is set.
    mDistortionDrawnThisFrame = true;
}

void RenderSystem::endDistortionLayer() {
    if (!mPixelShader14 || !mVertexShader11 || !mFrameOpen) {
        return;
    }
    // Flushes into the distortion texture, then draws into the main texture with its depth surface
    // again.
    flush();
    setRenderTargetTexture(mDevice->mainTexture, mDevice->renderTextureDepthSurface);
    setTransforms(getVirtualWidth(), getVirtualHeight());
}

// setShaderProgram flushes before switching; stage 1 reads the distortion texture while stage 0
// holds the main picture.
void RenderSystem::beginDistortionComposite() {
    setShaderProgram(mDistortionProgram);
    IDirect3DDevice8* device = mDevice->device;
    device->SetTexture(1, mDistortionTexture ? mDistortionTexture->getHandle() : nullptr);
    // The offsets are read at the picture's own coordinates: clamped like it.
    device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}

void RenderSystem::endDistortionComposite() {
    mDevice->device->SetTexture(1, nullptr);
    flush();
    // Pixel shader off and the layout's format in place of a vertex shader: the fixed-function
    // state draw expects.
    mDevice->device->SetPixelShader(0);
    mDevice->device->SetVertexShader(getVertexFVF());
}

// The line batch is created once and reused: primitive type 1 draws a line list, blend mode 3
// leaves the destination blend as it was, and its texture entry is null. Each line is flushed at
// once, so each costs a draw call of its own.
void RenderSystem::drawLine(const Vector2<float>& from, const Vector2<float>& to, uint32_t argb) {
    if (!mLineBatch) {
        mLineBatch = new RenderData;
        mLineBatch->primitiveType = 1;
        mLineBatch->blendMode = 3;
        mLineBatch->textures.push_back(nullptr);
        mLineBatch->allocateVertices(2);
    }
    // releaseBuffers may have freed the vertices since the batch was created.
    if (!mLineBatch->vertices) {
        mLineBatch->allocateVertices(2); // freed by releaseBuffers
    }
    mLineBatch->setDiffuse(0, argb);
    mLineBatch->setDiffuse(1, argb);
    mLineBatch->setPosition(0, from.x, from.y);
    mLineBatch->setPosition(1, to.x, to.y);
    draw(mLineBatch);
    flush();
}

// ---------------------------------------------------------------- shaders

namespace {

// The assembler's complaint, or nothing when it gave none.
std::string assemblyErrors(ID3DXBuffer* errors) {
    // Copies the assembler's text before releasing its buffer.
    std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) {
        errors->Release();
    }
    return text;
}

// With a file name, the line gives the kind, then the file, then the assembler's text.
std::string assemblyFailureLine(const char* kind, const char* fileName, const std::string& errors) {
    if (!fileName) {
        return formatString("ERROR: Failed to create %s shader: %s", kind, errors.c_str());
    }
    // The assembler's text names the line; the file goes in front of it.
    return formatString("ERROR: Failed to create %s shader: %s: %s", kind, fileName, errors.c_str());
}

// A shader file ends with a line feed like any text file; one whose last line
// stops without it has been cut, though what is left may still assemble
// (a comment or a number cut short reads as a whole one).
bool endsMidLine(const char* text) {
    // Empty text counts as not cut.
    const size_t length = strlen(text);
    return length > 0 && text[length - 1] != '\n';
}

} // namespace

// Only file-backed text is checked, so text given without a file name is never refused. Called
// after assembly succeeds, so assembler errors are reported first.
bool RenderSystem::refuseCutShaderFile(const char* text, const char* fileName) {
    if (!fileName || !endsMidLine(text)) {
        return false;
    }
    reportShaderFailure(fileName,
                        formatString("ERROR: Shader file %s is cut short: its last line has no line feed", fileName));
    return true;
}

// Logs a named failure once, until forgetShaderFailure clears the name; the mutex guards the set
// of names. A failure without a file name is logged every time.
void RenderSystem::reportShaderFailure(const char* fileName, const std::string& line) {
    if (fileName) {
        std::lock_guard<std::mutex> lock(mShaderFailuresMutex);
        if (!mShaderFailures.insert(fileName).second) {
            return;
        }
    }
    writeLog("%s", line.c_str());
}

// Once a file assembles again, its next failure is logged again.
void RenderSystem::forgetShaderFailure(const char* fileName) {
    if (fileName) {
        std::lock_guard<std::mutex> lock(mShaderFailuresMutex);
        mShaderFailures.erase(fileName);
    }
}

// Returns 1 without shader 1.4 support, with a null argument or device, or when assembly, the
// line-feed check or creation fails; returns 0 with the handle stored. The old shader is deleted
// first, so any failure leaves the program without one.
int RenderSystem::createPixelShader(ShaderProgram* program, const char* text, const char* fileName) {
    RenderDeviceDX8* d = mDevice;
    if (!mPixelShader14 || !program || !text || !d->device) {
        return 1;
    }
    if (program->pixelShaderValid) {
        d->device->DeletePixelShader(program->pixelShader);
        program->pixelShader = 0;
        program->pixelShaderValid = false;
    }
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    if (FAILED(D3DXAssembleShader(text, static_cast<UINT>(strlen(text)), 0, nullptr, &code, &errors))) {
        reportShaderFailure(fileName, assemblyFailureLine("pixel", fileName, assemblyErrors(errors)));
        return 1;
    }
    if (refuseCutShaderFile(text, fileName)) {
        code->Release();
        return 1;
    }
    // A failure of CreatePixelShader itself is not logged.
    forgetShaderFailure(fileName);
    DWORD handle = 0;
    HRESULT hr = d->device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &handle);
    code->Release();
    if (FAILED(hr)) {
        return 1;
    }
    program->pixelShader = handle;
    program->pixelShaderValid = true;
    return 0;
}

// Same steps and results as createPixelShader, plus a stream declaration chosen by the vertex
// format flags.
int RenderSystem::createVertexShader(ShaderProgram* program, const char* text, const char* fileName) {
    RenderDeviceDX8* d = mDevice;
    if (!mVertexShader11 || !program || !text || !d->device) {
        return 1;
    }
    VertexShader& vs = program->vertexShader;
    if (vs.valid) {
        d->device->DeleteVertexShader(vs.handle);
        vs.handle = 0;
        vs.valid = false;
    }
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    if (FAILED(D3DXAssembleShader(text, static_cast<UINT>(strlen(text)), 0, nullptr, &code, &errors))) {
        reportShaderFailure(fileName, assemblyFailureLine("vertex", fileName, assemblyErrors(errors)));
        return 1;
    }
    if (refuseCutShaderFile(text, fileName)) {
        code->Release();
        return 1;
    }
    forgetShaderFailure(fileName);
    // Flags 21 map position, colour and texture coordinates to registers 0 to 2; flags 23 add the
    // normal as register 1 and move colour and texture to 2 and 3. Any other flags are fatal.
    DWORD declaration21[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                             D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
    DWORD declaration23[] = {D3DVSD_STREAM(0),
                             D3DVSD_REG(0, D3DVSDT_FLOAT3),
                             D3DVSD_REG(1, D3DVSDT_FLOAT3),
                             D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                             D3DVSD_REG(3, D3DVSDT_FLOAT2),
                             D3DVSD_END()};
    const DWORD* declaration = nullptr;
    int flags = getVertexFormatFlags();
    if (flags == 21) {
        declaration = declaration21;
    } else if (flags == 23) {
        declaration = declaration23;
    } else {
        code->Release();
        renderFatal("Unknown vertex shader declaration!", 780);
    }
    DWORD handle = 0;
    // The usage is the software-processing flag only when init fell back to a software device.
    HRESULT hr = d->device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()),
                                               &handle, d->vertexShaderUsage);
    code->Release();
    if (FAILED(hr)) {
        return 1;
    }
    vs.handle = handle;
    vs.valid = true;
    return 0;
}

namespace {

// Reads the whole file through the file system, hands it to the given member function and frees
// the text with delete[]. A read failure is reported once per name through reportShaderFailure and
// returns 1.
int loadShaderFile(RenderSystem* renderSystem, ShaderProgram* program, const char* name,
                   int (RenderSystem::*create)(ShaderProgram*, const char*, const char*)) {
    if (!program || !name) {
        return 1;
    }
    FileSystem* fileSystem = FileSystem::instance();
    char* text = nullptr;
    if (!fileSystem || fileSystem->readFile(name, text) != 0) {
        renderSystem->reportShaderFailure(name, formatString("ERROR. Failed to shader file %s", name));
        return 1;
    }
    int result = (renderSystem->*create)(program, text, name);
    delete[] text;
    return result;
}

} // namespace

int RenderSystem::loadPixelShaderFile(ShaderProgram* program, const char* name) {
    return loadShaderFile(this, program, name, &RenderSystem::createPixelShader);
}

int RenderSystem::loadVertexShaderFile(ShaderProgram* program, const char* name) {
    return loadShaderFile(this, program, name, &RenderSystem::createVertexShader);
}

// Returns true only for a null program. Handles are deleted only while a device exists, but the
// fields and ready are cleared either way.
bool RenderSystem::releaseShaderProgram(ShaderProgram* program) {
    if (!program) {
        return true;
    }
    IDirect3DDevice8* device = mDevice->device;
    if (device && program->pixelShaderValid) {
        device->DeletePixelShader(program->pixelShader);
    }
    if (device && program->vertexShader.valid) {
        device->DeleteVertexShader(program->vertexShader.handle);
    }
    program->pixelShader = 0;
    program->pixelShaderValid = false;
    program->vertexShader.handle = 0;
    program->vertexShader.valid = false;
    program->ready = false;
    return false;
}

// Flushes first so batched geometry keeps the shaders it was queued under. A program without a
// valid shader falls back to no pixel shader or to the fixed-function format. True means nothing
// was done.
bool RenderSystem::setShaderProgram(ShaderProgram* program) {
    if (!program || !mDevice->device) {
        return true;
    }
    flush();
    mDevice->device->SetPixelShader(program->pixelShaderValid ? program->pixelShader : 0);
    mDevice->device->SetVertexShader(program->vertexShader.valid ? program->vertexShader.handle : getVertexFVF());
    return false;
}

// Same as setShaderProgram with neither shader.
bool RenderSystem::clearShaderProgram() {
    if (!mDevice->device) {
        return true;
    }
    flush();
    mDevice->device->SetPixelShader(0);
    mDevice->device->SetVertexShader(getVertexFVF());
    return false;
}

// Sets four consecutive constants from reg, so data must hold 16 floats; returns true on failure
// or with nothing to set.
bool RenderSystem::setVertexShaderConstant(int reg, const float* data) {
    if (!data || !mDevice->device) {
        return true;
    }
    return FAILED(mDevice->device->SetVertexShaderConstant(static_cast<DWORD>(reg), data, 4));
}

// Binds at once, without flushing the current batch; returns true when there is no device or the
// call fails.
bool RenderSystem::setStageTexture(int stage, Texture* texture) {
    if (!mDevice->device) {
        return true;
    }
    return FAILED(mDevice->device->SetTexture(static_cast<DWORD>(stage), texture ? texture->getHandle() : nullptr));
}

// ---------------------------------------------------------------- batching

int RenderSystem::draw(const RenderData* data) {
    // Returns the primitives added (quads for type 0, count − 1 for lines), or 0 when nothing was
    // queued. The area statistic is counted before any check, so data skipped below still adds to
    // it.
    if (!data) {
        return 0;
    }
    addDrawnArea(*data);
    // One texture that is not yet ready skips the whole data.
    for (Texture* texture : data->textures) {
        if (texture && !texture->isReady()) {
            return 0;
        }
    }
    if (!data->vertices || data->vertices->count == 0) {
        return 0;
    }
    uint32_t count = data->vertices->count;
    bool visible = false;
    // Skipped when every vertex has alpha 0, which the alpha test would reject anyway; e.g. four
    // vertices of 0x00FFFFFF draw nothing.
    for (uint32_t i = 0; i < count && !visible; ++i) {
        visible = (data->getDiffuse(i) >> 24) != 0;
    }
    if (!visible) {
        return 0;
    }
    // Outside a frame (or with a lost device) nothing is locked to write into.
    if (!mVertexWritePointer) {
        return 0;
    }
    if (count > kVertexBufferVertices) {
        // Never written past the buffer; such geometry has to be cut up by
        // whoever builds it.
        writeLog("ERROR: Render data of %u vertices does not fit the vertex buffer of %u; not drawn", count,
                 kVertexBufferVertices);
        return 0;
    }

    IDirect3DDevice8* device = mDevice->device;
    Texture* first = data->textures.empty() ? nullptr : data->textures[0];
    Texture* current = mBatchState.textures.empty() ? nullptr : mBatchState.textures[0];
    // The first batch after a frame end or a reset sets every state itself:
    // the device still holds the composite's (or its defaults), not the
    // recorded ones, and a blend or address mode left over would be drawn with.
    bool applyAll = !mBatchStateApplied;
    // A new batch starts on the first draw after a reset or frame end, for data without textures,
    // on buffer overflow, or on a change of texture, blend, primitive or address mode; the flush
    // draws the old batch under the old states.
    if (applyAll || data->textures.empty() || mVerticesInBatch + count > kVertexBufferVertices ||
        current != first || mBatchState.blendMode != data->blendMode ||
        mBatchState.primitiveType != data->primitiveType || mBatchState.addressMode != data->addressMode) {
        flush();
        mBatchStateApplied = true;
        if (applyAll || data->textures.empty() || first != current) {
            device->SetTexture(0, first ? first->getHandle() : nullptr);
            mBatchState.textures.assign(1, first);
        }
        if (applyAll || data->blendMode != mBatchState.blendMode) {
            // Mode 0 blends by inverse source alpha, 1 by inverse source colour and 2 adds; other
            // modes leave the destination blend as it is.
            switch (data->blendMode) {
            case 0: device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA); break;
            case 1: device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR); break;
            case 2: device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE); break;
            default: break;
            }
            mBatchState.blendMode = data->blendMode;
        }
        // The primitive type is never sent to the device; flush chooses the draw call from it.
        if (data->primitiveType != mBatchState.primitiveType) {
            mBatchState.primitiveType = data->primitiveType;
        }
        if (applyAll || data->addressMode != mBatchState.addressMode) {
            // Mode 1 mirrors, 2 clamps and any other value wraps.
            DWORD mode = data->addressMode == 1   ? D3DTADDRESS_MIRROR
                         : data->addressMode == 2 ? D3DTADDRESS_CLAMP
                                                  : D3DTADDRESS_WRAP;
            device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
            device->SetTextureStageState(0, D3DTSS_ADDRESSV, mode);
            device->SetTextureStageState(0, D3DTSS_ADDRESSW, mode);
            mBatchState.addressMode = data->addressMode;
        }
    }
    size_t stride = static_cast<size_t>(getVertexStride());
    // Appended after the batch's vertices: with stride 24 and 8 vertices already queued, this data
    // starts at byte 192.
    memcpy(mVertexWritePointer + stride * mVerticesInBatch, data->vertices->bytes, stride * count);
    mVerticesInBatch += count;
    // Six vertices drawn as quads count as 1; the two left over still enter the buffer.
    uint32_t added = data->primitiveType == 0 ? count / 4 : count - 1;
    mQuadsInBatch += added;
    return static_cast<int>(added);
}

// Unlocks, draws the batch as an indexed triangle list (quads) or a line list, then relocks with
// discard so the next batch starts at vertex 0 again. If the relock fails, draw queues nothing
// until beginFrame locks again.
void RenderSystem::flush() {
    if (mVerticesInBatch == 0 || !mVertexWritePointer) {
        return;
    }
    RenderDeviceDX8* d = mDevice;
    d->vertexBuffer->Unlock();
    mVertexWritePointer = nullptr;
    ++mDrawCallsThisFrame;
    mTrianglesThisFrame += 2 * mQuadsInBatch;
    if (mBatchState.primitiveType == 0 && mQuadsInBatch > 0) {
        // Three quads draw 12 vertices as 6 triangles from index 0.
        d->device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * mQuadsInBatch, 0, 2 * mQuadsInBatch);
    } else if (mBatchState.primitiveType == 1 && mVerticesInBatch >= 2) {
        d->device->DrawPrimitive(D3DPT_LINELIST, 0, mVerticesInBatch / 2);
    }
    mVerticesInBatch = 0;
    mQuadsInBatch = 0;
    BYTE* bytes = nullptr;
    if (SUCCEEDED(d->vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD))) {
        mVertexWritePointer = bytes;
    }
}

// ---------------------------------------------------------------- masks and colour writes

void RenderSystem::beginMaskWrite() {
    // Flushes so earlier geometry is not masked, then makes each pixel drawn write stencil 1 while
    // colour writes are off, so the mask shape itself stays invisible. The colour mask is saved
    // before it is zeroed.
    IDirect3DDevice8* device = mDevice->device;
    if (!device) {
        return;
    }
    flush();
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    flush();
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    memcpy(mPreviousColorWriteMask, mColorWriteMask, 4);
    memset(mColorWriteMask, 0, 4);
}

// Relies on the stencil reference 1 that beginMaskWrite set: only pixels where the mask was drawn
// pass.
void RenderSystem::beginMaskTest() {
    IDirect3DDevice8* device = mDevice->device;
    if (!device) {
        return;
    }
    flush();
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
}

// Flushes so masked geometry is drawn before the test is switched off.
void RenderSystem::endMask() {
    if (!mDevice->device) {
        return;
    }
    flush();
    mDevice->device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// Clears the stencil to 0, so nothing passes a mask test until a mask is written again; the colour
// argument plays no part with only the stencil flag.
void RenderSystem::clearMask() {
    if (!mDevice->device) {
        return;
    }
    mDevice->device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
}

// Flushes first so queued geometry keeps the old mask; the previous mask is kept in
// mPreviousColorWriteMask before the new one is recorded.
void RenderSystem::setColorWriteMask(bool red, bool green, bool blue, bool alpha) {
    if (!mDevice->device) {
        return;
    }
    flush();
    DWORD value = (red ? D3DCOLORWRITEENABLE_RED : 0) | (green ? D3DCOLORWRITEENABLE_GREEN : 0) |
                  (blue ? D3DCOLORWRITEENABLE_BLUE : 0) | (alpha ? D3DCOLORWRITEENABLE_ALPHA : 0);
    mDevice->device->SetRenderState(D3DRS_COLORWRITEENABLE, value);
    memcpy(mPreviousColorWriteMask, mColorWriteMask, 4);
    mColorWriteMask[0] = red;
    mColorWriteMask[1] = green;
    mColorWriteMask[2] = blue;
    mColorWriteMask[3] = alpha;
}

// ---------------------------------------------------------------- camera

void RenderSystem::setCamera(const CameraState& camera) {
    // A set extra transform always counts as a change, since its matrix is not compared. A real
    // change flushes first so queued geometry keeps the old camera.
    bool differs = vectorLength(camera.position.x - mCamera.position.x, camera.position.y - mCamera.position.y) >
                       kCameraEpsilon ||
                   std::fabs(camera.angle - mCamera.angle) > kCameraEpsilon ||
                   vectorLength(camera.scale.x - mCamera.scale.x, camera.scale.y - mCamera.scale.y) >
                       kCameraEpsilon ||
                   camera.transformFlag != mCamera.transformFlag || camera.transformFlag;
    if (!differs) {
        return;
    }
    flush();
    mCamera = camera;
    setTransforms(getVirtualWidth(), getVirtualHeight());
}

// Builds, for row vectors: flip y, translate by the camera, scale, rotate by the angle in degrees,
// translate to the screen centre with a half-pixel offset, then an orthographic projection over
// 0..width and 0..height. With position (0,0), scale 1 and angle 0, (x, y) lands at (x − 0.5, h −
// y + 0.5), so y grows downward from the top edge.
void RenderSystem::setTransforms(int width, int height) {
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    D3DXMATRIX f, t1, s, r, t2, m;
    D3DXMatrixScaling(&f, 1.0f, -1.0f, 1.0f);
    D3DXMatrixTranslation(&t1, mCamera.position.x - w / 2.0f, h - mCamera.position.y - h / 2.0f, 0.0f);
    D3DXMatrixScaling(&s, mCamera.scale.x, mCamera.scale.y, 1.0f);
    D3DXMatrixRotationZ(&r, mCamera.angle * 0.017453292f);
    D3DXMatrixTranslation(&t2, w / 2.0f - 0.5f, h / 2.0f + 0.5f, 0.0f);
    D3DXMatrixMultiply(&m, &f, &t1);
    D3DXMatrixMultiply(&m, &m, &s);
    D3DXMatrixMultiply(&m, &m, &r);
    D3DXMatrixMultiply(&m, &m, &t2);
    // The camera's own transform is applied before everything else.
    if (mCamera.transformFlag) {
        D3DXMATRIX e;
        toMatrix(e, mCamera.transform);
        D3DXMatrixMultiply(&m, &e, &m);
    }
    D3DXMATRIX p, combined, identity;
    D3DXMatrixOrthoOffCenterLH(&p, 0.0f, w, 0.0f, h, 0.0f, 128.0f);
    D3DXMatrixMultiply(&combined, &m, &p);
    // Set as the projection with an identity view; a transposed copy is kept as well.
    mDevice->transform = combined;
    if (mDevice->device) {
        mDevice->device->SetTransform(D3DTS_PROJECTION, &combined);
        mDevice->device->SetTransform(D3DTS_VIEW, D3DXMatrixIdentity(&identity));
    }
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &combined);
    mTransposedTransform = transposed;
}

} // namespace KX
