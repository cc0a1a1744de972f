// Textures, surfaces, vertex and index buffers: their GL storage, locking them,
// creating them through the device, and reading a surface's pixels back.

#include "d3d8_device_gl.h"

namespace {

// Shared by surfaces made without a texture, by textures and by index buffers. It starts at 1, so
// no object made here carries serial 0.
uint64_t gNextSerial = 1;

// Set only through setOutOfVideoMemory. While true, creating a render-target texture or a
// depth-stencil surface fails with D3DERR_OUTOFVIDEOMEMORY. Plain textures and buffers are still
// made.
bool gOutOfVideoMemory = false;

} // namespace

// A surface of a texture takes the texture's serial rather than a new one, so both name the same
// target. The reference taken here keeps the texture alive until the surface's destructor releases
// it.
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
    // Only surfaces without a texture own a renderbuffer. They subtract the bytes that
    // makeDepthStorage or attachColour counted when they made its storage.
    if (renderbuffer) {
        glDeleteRenderbuffers(1, &renderbuffer);
        KXP::countMemory(KXP::MemoryKind::RenderTargets, -countedBytes);
    }
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = format;
    // A surface without a texture reports render-target usage, depth-stencil surfaces included.
    // The pool is D3DPOOL_DEFAULT whatever was asked for.
    desc->Usage = texture ? texture->usage : D3DUSAGE_RENDERTARGET;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
}

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* owner, UINT w, UINT h, UINT levelCount, DWORD use,
                                     D3DFORMAT fmt, D3DPOOL p)
    : device(owner), width(w), height(h), levels(levelCount), usage(use), format(fmt), pool(p), serial(gNextSerial++) {
    // Every level is allocated at once as RGBA8, halving each side and clamping at 1. For example,
    // 256x64 with 9 levels gives level 6 as 4x1 and levels 7 and 8 as 2x1 and 1x1.
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (UINT level = 0; level < levels; ++level) {
        GLsizei lw = static_cast<GLsizei>(width >> level ? width >> level : 1);
        GLsizei lh = static_cast<GLsizei>(height >> level ? height >> level : 1);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, lw, lh, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        // Bytes are counted at 4 per texel for every level, whatever the D3D format.
        countedBytes += int64_t(lw) * lh * 4;  // every format is stored as BGRA
    }
    // Capping the level range at levels-1 keeps a short chain complete for mipmapped sampling. It
    // needs levels of at least 1, which CreateTexture ensures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glBindTexture(GL_TEXTURE_2D, 0);
    KXP::countMemory(usage & D3DUSAGE_RENDERTARGET ? KXP::MemoryKind::RenderTargets : KXP::MemoryKind::Textures,
                     countedBytes);
}

IDirect3DTexture8::~IDirect3DTexture8() {
    // A texture destroyed while locked still frees its lock buffer.
    delete[] lockBits;
    glDeleteTextures(1, &name);
    KXP::countMemory(usage & D3DUSAGE_RENDERTARGET ? KXP::MemoryKind::RenderTargets : KXP::MemoryKind::Textures,
                     -countedBytes);
}

HRESULT IDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    // Only level 0 has a surface. Each call makes a new surface object.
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

// One lock at a time across all levels, of a whole level only: a rectangle is refused and flags
// are ignored. The buffer starts zeroed, not with the level's texels, so whatever the caller
// leaves unwritten is uploaded as zero.
HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    (void)flags;
    if (!locked || level >= levels || lockBits || rect) {
        return D3DERR_INVALIDCALL;
    }
    UINT w = width >> level ? width >> level : 1;
    UINT h = height >> level ? height >> level : 1;
    int pitch = 0;
    size_t size = 0;
    // Pitch and size follow the format's own layout, which for luminance and block-compressed
    // formats differs from the BGRA that UnlockRect uploads.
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
    // A draw in the batch still being recorded uses this texture: it is replayed before the texels
    // change, so it samples what it saw when recorded.
    if (pendingUse == device->gl->batch) {
        replayRecorded(device->gl);  // recorded draws sample the old contents
    }
    if (shownCommandsRead(device->gl, this)) {
        fillBackBuffer(device->gl);  // so does the picture shown in the window
    }
    ++version;
    GLsizei w = static_cast<GLsizei>(width >> level ? width >> level : 1);
    GLsizei h = static_cast<GLsizei>(height >> level ? height >> level : 1);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are w*4 bytes, always a multiple of 4, so the upload has no row padding.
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
        // One byte per 16x16 tile of level 0, set to 1 while every texel of the tile has alpha
        // 0xFF. For example, 100x40 gives 7x3 = 21 tiles, and texel (35,20) falls in tile 1*7+2 =
        // 9.
        opaqueBlocks.assign(size_t((w + 15) / 16) * size_t((h + 15) / 16), 1);
    }
    // At level 0 the scan goes on after a translucent texel so every tile is marked. At other
    // levels the break ends only the current row, and the row loop keeps going.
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
    // One bit per level records whether the whole level is opaque. The test keeps the shift within
    // 32 bits.
    if (level < 32) {
        opaqueLevels = opaque ? opaqueLevels | (1u << level) : opaqueLevels & ~(1u << level);
    }
    // The whole level is uploaded, not only what the caller changed.
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    texels);
    delete[] converted;
    glBindTexture(GL_TEXTURE_2D, 0);
    delete[] lockBits;
    // Clearing lockBits is what lets the next LockRect succeed.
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
    // A size of 0 means from offset to the end, and an offset equal to length is allowed. For
    // example, with length 100, offset 96 and size 8, the end is 104 > 100, so the call is
    // refused.
    if (!data || offset > length || (size && offset + size > length)) {
        return D3DERR_INVALIDCALL;
    }
    locked = true;
    *data = bytes + offset;
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer8::Unlock() {
    // Unlock is not checked against a lock and uploads nothing, unlike the index buffer's.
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
    // An unlock without a lock is refused.
    if (!locked) {
        return D3DERR_INVALIDCALL;
    }
    locked = false;
    // The buffer holds no device, so the recording device stands in. When there is none, the
    // replay and refill are skipped and the upload below still happens.
    if (gRecordingDevice && pendingUse == gRecordingDevice->batch) {
        replayRecorded(gRecordingDevice);  // recorded draws use the old indices
    }
    if (gRecordingDevice && shownCommandsRead(gRecordingDevice, this)) {
        fillBackBuffer(gRecordingDevice);  // so does the picture shown in the window
    }
    ++version;
    // Index data is static: it goes to the GPU once, here.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    // The whole buffer is uploaded on each unlock, whatever range was locked.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, length, bytes, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return D3D_OK;
}

namespace KXGL {

// A renderbuffer gets no storage here, and the driver holds storage in the
// process's memory. A depth-stencil surface: the engine makes one for every
// target but tests depth never and stencil only for masks; makeDepthStorage
// makes it when a draw or clear first needs it. The back buffer: frames of the
// window's size are drawn into the window itself; attachColour makes it when
// the back buffer is first drawn into or read.
IDirect3DSurface8* makeRenderbuffer(IDirect3DDevice8* device, D3DFORMAT format, UINT width, UINT height) {
    // Only the renderbuffer name is made here; storage waits for first use.
    auto* surface = new IDirect3DSurface8(device, nullptr, format, width, height);
    glGenRenderbuffers(1, &surface->renderbuffer);
    return surface;
}

// Returns true only when storage is made by this call, and false for a null surface or one that
// already has storage. Zero sizes clamp to 1. For example, a 640x480 D24S8 surface counts
// 640*480*4 = 1,228,800 bytes, and D16 counts half that.
bool makeDepthStorage(IDirect3DSurface8* surface) {
    if (!surface || surface->storageMade) {
        return false;
    }
    const bool stencil = surface->format == D3DFMT_D24S8;
    const GLsizei w = static_cast<GLsizei>(surface->width ? surface->width : 1);
    const GLsizei h = static_cast<GLsizei>(surface->height ? surface->height : 1);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    surface->storageMade = true;
    surface->countedBytes = int64_t(w) * h * (stencil ? 4 : 2);
    KXP::countMemory(KXP::MemoryKind::RenderTargets, surface->countedBytes);
    return true;
}

void attachColour(GLenum framebuffer, IDirect3DSurface8* surface) {
    // Texture-backed surfaces attach the texture's level 0. Others get RGBA8 renderbuffer storage
    // on first attach. A null surface detaches the colour point.
    if (surface && surface->texture) {
        glFramebufferTexture2D(framebuffer, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->texture->name, 0);
    } else {
        if (surface && !surface->storageMade) {
            const GLsizei w = static_cast<GLsizei>(surface->width ? surface->width : 1);
            const GLsizei h = static_cast<GLsizei>(surface->height ? surface->height : 1);
            glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            surface->storageMade = true;
            surface->countedBytes = int64_t(w) * h * 4;
            KXP::countMemory(KXP::MemoryKind::RenderTargets, surface->countedBytes);
        }
        glFramebufferRenderbuffer(framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  surface ? surface->renderbuffer : 0);
    }
}

void attachDepth(GLenum framebuffer, IDirect3DSurface8* surface) {
    // Both points are cleared first, so moving between D16 and D24S8 leaves no stale attachment. A
    // surface without storage leaves the framebuffer with no depth.
    glFramebufferRenderbuffer(framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (!surface || !surface->storageMade) {
        return;
    }
    GLenum point = surface->format == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, surface->renderbuffer);
}

} // namespace KXGL

HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture) {
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    // Sides must lie between 1 and 4096 texels. Render targets must use one of the two 32-bit
    // formats.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        !KXP::isTextureFormatSupported(format) ||
        ((usage & D3DUSAGE_RENDERTARGET) && format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)) {
        return D3DERR_INVALIDCALL;
    }
    // A level count of 0 asks for the full chain. For example, 640x480 steps 640, 320, ..., 2, 1,
    // which gives 10 levels.
    if (levels == 0) {
        levels = 1;
        for (UINT size = width > height ? width : height; size > 1; size >>= 1) {
            ++levels;
        }
    }
    // Render targets have one level, so a full chain asked for with 0 levels is refused unless the
    // texture is 1x1.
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
    // Only D24S8 and D16 are accepted; the multisample type is ignored.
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
    // Only 16-bit indices are accepted.
    if (length == 0 || format != D3DFMT_INDEX16) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IDirect3DIndexBuffer8(length, format);
    return D3D_OK;
}

namespace KXP {

bool readSurfacePixels(IDirect3DSurface8* surface, int x, int y, int width, int height, uint32_t* out) {
    // out must hold width*height values, written row after row in storage order. Depth surfaces
    // cannot be read.
    if (!surface || !out || x < 0 || y < 0 || width <= 0 || height <= 0 || UINT(x + width) > surface->width ||
        UINT(y + height) > surface->height || surface->format == D3DFMT_D16 || surface->format == D3DFMT_D24S8) {
        return false;
    }
    KXGLDeviceState* gl = surface->device->gl;
    // Recorded draws are replayed first, so the read sees every draw issued so far.
    replayRecorded(gl);
    if (surface == gl->backBuffer) {
        fillBackBuffer(gl);  // the picture last drawn straight into the window
    }
    // llvmpipe's rasterizer threads may still be writing a texture target that
    // is read here through another framebuffer: wait for them.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    attachColour(GL_READ_FRAMEBUFFER, surface);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    // Binding GL_FRAMEBUFFER resets both the read and the draw binding to the device's draw
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    if (surface->format == D3DFMT_X8R8G8B8) {
        // The storage has an alpha channel that blits copy as it is; the
        // format has none, and reads as opaque.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            out[i] |= 0xFF000000u;
        }
    }
    // glGetError reports any error recorded since it was last checked, not only those from this
    // read.
    return glGetError() == GL_NO_ERROR;
}

void setOutOfVideoMemory(bool outOfMemory) { gOutOfVideoMemory = outOfMemory; }

} // namespace KXP
