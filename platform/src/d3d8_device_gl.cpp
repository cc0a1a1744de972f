// The Direct3D 8 device of kx_d3d8.h on OpenGL 3.3 core: the Direct3D object,
// the device's creation, reset and release, and the failures tests simulate.
// The header lists the differences from Direct3D that the device's files
// settle; each other aspect has a d3d8_device_gl_<aspect>.cpp of its own.

#include "d3d8_device_gl.h"

namespace {

// Any behaviour flag set here makes CreateDevice fail with D3DERR_NOTAVAILABLE;
// setRefusedDeviceFlags sets it, and 0 refuses nothing.
DWORD gRefusedDeviceFlags = 0;

// True when the variable exists, is not empty and is not exactly "0": "1" or "yes" count as set,
// "" and "0" do not.
bool environmentSet(const char* name) {
    const char* value = getenv(name);
    return value && *value && strcmp(value, "0") != 0;
}

// Read once at static initialisation and copied into each device CreateDevice makes;
// setDamageTracking and setDamageCheck change both the default and the recording device.
bool gTrackDamage = !environmentSet("GLINTMOOR_WHOLE_FRAMES");
bool gCheckDamage = environmentSet("GLINTMOOR_DAMAGE_CHECK");

} // namespace

namespace KXGL {

// What TestCooperativeLevel reports; Reset refuses while it is D3DERR_DEVICELOST and sets it back
// to D3D_OK otherwise.
HRESULT gSimulatedCooperativeLevel = D3D_OK;

// The device created last; its destructor clears this only while it still names that device, and
// the KXP switches below reach the device through it.
KXGLDeviceState* gRecordingDevice = nullptr;

} // namespace KXGL

// Deletes the object when the count reaches zero, so a caller that gets 0 back must not touch it
// again.
ULONG D3DUnknown::Release() {
    ULONG left = --mRefs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// ---------------------------------------------------------------- Direct3D object

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    // Null for any other SDK version, or when the platform's video cannot be started.
    if (sdkVersion != D3D_SDK_VERSION || !KXP::ensureVideo()) {
        return nullptr;
    }
    return new IDirect3D8;
}

// Only adapter 0 is known; the format is reported as X8R8G8B8 whatever the desktop really uses.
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

// Fixed figures whatever the device type; only these five fields are written, the rest stay as the
// caller left them.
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
    // A depth-stencil usage is checked against the two depth formats only; any other usage accepts
    // the two 32-bit colour formats.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        return checkFormat == D3DFMT_D24S8 || checkFormat == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return checkFormat == D3DFMT_A8R8G8B8 || checkFormat == D3DFMT_X8R8G8B8 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

namespace {

// Drops the kept window picture and the veil first, because both describe the old back buffer. It
// then releases the old surfaces and makes new ones at the presented size, with a zero width or
// height becoming 1 (0×480 gives 1×480), and binds them as the current target and depth.
void rebuildBackBuffer(IDirect3DDevice8* device) {
    KXGLDeviceState* gl = device->gl;
    dropShownCommands(gl);
    dropUnderVeil(gl);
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
    // Any overlap between the requested and the refused flags fails, as a driver without that
    // behaviour would.
    if (gRefusedDeviceFlags & behaviourFlags) {
        return D3DERR_NOTAVAILABLE;
    }
    // The device window wins over the focus window, as in Direct3D.
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* sdl = KXP::sdlWindow(window);
    if (!sdl) {
        return D3DERR_INVALIDCALL;
    }
    // These attributes apply to the next context created, so they come before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        fprintf(stderr, "OpenGL 3.3 core context not available: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    // Made current here so that the GL objects generated below belong to this context.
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
    state->trackDamage = gTrackDamage;
    state->checkDamage = gCheckDamage;
    glGenVertexArrays(1, &state->vao);
    glGenFramebuffers(1, &state->drawFramebuffer);
    glGenFramebuffers(1, &state->readFramebuffer);
    glGenBuffers(1, &state->streamBuffer);
    glGenSamplers(kStages, state->samplers);
    // The statistics query is only generated when the driver lists
    // GL_ARB_pipeline_statistics_query among its extensions.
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
    // Fragment counting is process-wide: once one device sees the variable, it stays on.
    if (const char* file = getenv("GLINTMOOR_FRAME_STATS")) {
        state->statisticsFile = file;
        gCountFragments = true;
    }
    // The watch gets the state pointer; the destructor removes it before the state is deleted.
    SDL_AddEventWatch(markDamage, state);
    gRecordingDevice = state;
    auto* created = new IDirect3DDevice8(state);
    // Default states are set and the applied-state cache forgotten before rebuildBackBuffer, whose
    // SetRenderTarget runs through the new device.
    setDefaultStates(state);
    forgetAppliedStates(state);
    rebuildBackBuffer(created);
    *device = created;
    return D3D_OK;
}

// ---------------------------------------------------------------- device

IDirect3DDevice8::IDirect3DDevice8(KXGLDeviceState* state) : gl(state) {}

// The context is made current first, since every GL delete below acts on the current context.
// Unpresented commands are dropped, and bound textures, stream and indices are released through
// their setters. The context goes last, then the state.
IDirect3DDevice8::~IDirect3DDevice8() {
    SDL_GL_MakeCurrent(gl->window, gl->context);
    SDL_DelEventWatch(markDamage, gl);
    finishRecordedFrame(gl);  // what was never presented is dropped
    dropShownCommands(gl);
    dropUnderVeil(gl);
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

// The frame recorded so far is finished while the old present parameters still hold. Damage is
// marked so that the next frame is drawn whole.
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

// A temporary Direct3D object gives the same fixed figures as the adapter's.
HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps) {
    IDirect3D8 d3d;
    return d3d.GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
}

// Only a flag: nested BeginScene or EndScene without a BeginScene returns D3DERR_INVALIDCALL.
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

namespace KXP {

void setRefusedDeviceFlags(DWORD flags) { gRefusedDeviceFlags = flags; }

void simulateDeviceLoss(HRESULT cooperativeLevel) { gSimulatedCooperativeLevel = cooperativeLevel; }

// Switching tracking off on a tracking device marks it damaged. Either way previousComplete is
// cleared, so the next frame is not compared with the last.
void setDamageTracking(bool enabled) {
    gTrackDamage = enabled;
    if (KXGLDeviceState* gl = gRecordingDevice) {
        if (gl->trackDamage && !enabled) {
            gl->damaged = true;  // the back buffer's storage is no longer what the window shows
        }
        gl->trackDamage = enabled;
        gl->previousComplete = false;
    }
}

// Changes only whether later partial frames are checked against a whole redraw.
void setDamageCheck(bool enabled) {
    gCheckDamage = enabled;
    if (gRecordingDevice) {
        gRecordingDevice->checkDamage = enabled;
    }
}

} // namespace KXP
