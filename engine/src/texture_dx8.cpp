/*
 * Turns a decoded image, or a bare size, usage and format, into a Direct3D 8 texture. The
 * constructors only decode the file and record its size. create() then makes a managed-pool device
 * texture, picks the device format from the image's pixel kind, fills it through upload() and
 * frees the image. reset() and releaseDeviceObject() drop and rebuild default-pool render targets
 * around a device reset. updatePixels() rewrites an existing texture from caller pixels.
 */
#include "texture_dx8.h"

#include "dds_image.h"
#include "fatal_error.h"
#include "jpeg_image.h"
#include "kxt_image.h"
#include "log_system.h"
#include "png_image.h"
#include "render_system_dx8.h"
#include "kx_d3d8.h"

#include <algorithm>
#include <cstring>

namespace KX {

namespace {

const char* kSourceFile = "texture_dx8";

// The device is fetched again on every call, so whatever device the render system currently holds
// is used.
IDirect3DDevice8* device() { return RenderSystem::checkInstance()->getDevice()->device; }

// Copies R, G, B, A rows into B, G, R, A rows at the locked pitch.
void copySwappingRedBlue(const uint8_t* source, uint32_t sourcePitch, uint32_t width, uint32_t rows, uint8_t* target,
                         int targetPitch) {
    // Target rows are addressed by the locked pitch, which can be larger than width * 4, so each
    // row is copied on its own rather than as one block.
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* in = source + size_t(y) * sourcePitch;
        uint8_t* out = target + size_t(y) * targetPitch;
        for (uint32_t x = 0; x < width; ++x) {
            // A8R8G8B8 lies in memory as B, G, R, A bytes, so output byte 0 takes source byte 2
            // and bytes 1 and 3 stay in place.
            out[x * 4] = in[x * 4 + 2];
            out[x * 4 + 1] = in[x * 4 + 1];
            out[x * 4 + 2] = in[x * 4];
            out[x * 4 + 3] = in[x * 4 + 3];
        }
    }
}

} // namespace

// The image kind is probed in the order PNG, DDS, KXT, JPEG, and the first match decides the
// decoder. A file that matches none asserts and traps.
Texture::Texture(const std::string& name, const std::string& package) {
    Image* image = nullptr;
    if (isPngFile(name, package)) {
        image = new PngImage;
    } else if (isDDSFile(name, package)) {
        image = new DDSImage;
    } else if (isKXTFile(name, package)) {
        image = new KXTImage;
    } else if (isJpegFile(name, package)) {
        image = new JpegImage;
    } else {
        assertFailed("KX", "Failed to load image", kSourceFile, 77);
        breakpointTrap();
    }
    // Decoding happens here, on the constructing thread; no device work is done until create().
    image->load(name, package);
    takeImage(image);
}

Texture::Texture(Image* image) { takeImage(image); }

// No image is attached here. mBytes assumes 4 bytes per texel, e.g. 256 x 128 gives 131072.
Texture::Texture(uint32_t width, uint32_t height, int usage, int format)
    : mWidth(width), mHeight(height), mBytes(width * height * 4), mTextureUsage(usage), mTextureFormat(format) {}

Texture::~Texture() { delete mImage; }

// mData points into the image, so it must be cleared together with the image, as deleteImage()
// does. A null image leaves a 0 x 0 texture of zero bytes.
void Texture::takeImage(Image* image) {
    mImage = image;
    mData = image ? image->data() : nullptr;
    mWidth = image ? image->width() : 0;
    mHeight = image ? image->height() : 0;
    mBytes = image ? image->size() : 0;
}

// Width, height and mBytes are kept, so the texture still reports its size after the pixels are
// freed.
void Texture::deleteImage() {
    delete mImage;
    mImage = nullptr;
    mData = nullptr;
}

// For TF_BACK_BUFFER the current back buffer is queried, so a render texture takes the screen's
// format.
int Texture::toD3DFormat(int textureFormat) {
    switch (textureFormat) {
    case TF_BACK_BUFFER: {
        IDirect3DSurface8* backBuffer = nullptr;
        D3DSURFACE_DESC description = {};
        // If GetBackBuffer fails, backBuffer stays null, which is why it is only released when it
        // was set.
        if (FAILED(device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) ||
            FAILED(backBuffer->GetDesc(&description))) {
            if (backBuffer) {
                backBuffer->Release();
            }
            assertFailed("KX", "Failed to get back buffer", kSourceFile, 39);
            breakpointTrap();
        }
        // GetBackBuffer handed out a reference, and it must be returned here.
        backBuffer->Release();
        return description.Format;
    }
    case TF_A8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case TF_X8R8G8B8:
        return D3DFMT_X8R8G8B8;
    case TF_A8L8:
        return D3DFMT_A8L8;
    case TF_L8:
        return D3DFMT_L8;
    default:
        assertFailed("KX", "Unknow texture format", kSourceFile, 55);
        breakpointTrap();
    }
}

// Returns the number of image bytes uploaded. It returns 0 when the handle already exists, when
// the image kind is unknown, when the device refuses the texture, or when there is no image.
uint32_t Texture::create() {
    if (mHandle) {
        return 0;
    }
    // This is only the requested format; any decoded image overrides it in the switch below.
    int format = toD3DFormat(mTextureFormat);
    int imageFormat = mImage ? mImage->format() : IMAGE_FORMAT_UNKNOWN;
    // Pixels of a kind no decoder understood (a DDS of another pixel format)
    // would upload as noise: the texture is refused like one the device
    // cannot make.
    if (mImage && imageFormat == IMAGE_FORMAT_UNKNOWN) {
        deleteImage();
        return 0;
    }
    // Palettised PNG pixels are expanded through their palette on upload; a
    // palettised DDS carries no palette, so its texture stays unfilled.
    bool expandPalette = imageFormat == IMAGE_FORMAT_PALETTISED && dynamic_cast<PngImage*>(mImage) != nullptr;
    bool fill = mImage && mImage->data() && (imageFormat != IMAGE_FORMAT_PALETTISED || expandPalette);
    // Every decoded image records A8R8G8B8 as its engine format. DXT images keep their compressed
    // device format, so their blocks upload unchanged.
    switch (imageFormat) {
    case IMAGE_FORMAT_RGBX:
    case IMAGE_FORMAT_RGBA:
    case IMAGE_FORMAT_PALETTISED:
        format = D3DFMT_A8R8G8B8;
        mTextureFormat = TF_A8R8G8B8;
        break;
    case IMAGE_FORMAT_DXT1:
        format = D3DFMT_DXT1;
        mTextureFormat = TF_A8R8G8B8;
        break;
    case IMAGE_FORMAT_DXT3:
        format = D3DFMT_DXT3;
        mTextureFormat = TF_A8R8G8B8;
        break;
    case IMAGE_FORMAT_DXT5:
        format = D3DFMT_DXT5;
        mTextureFormat = TF_A8R8G8B8;
        break;
    default:
        break;
    }

    // One level, no mipmaps, in the managed pool, which Direct3D itself restores after a device
    // loss. On failure the image is kept and 0 is returned.
    if (FAILED(device()->CreateTexture(mWidth, mHeight, 1, 0, D3DFORMAT(format), D3DPOOL_MANAGED, &mHandle))) {
        mHandle = nullptr;
        return 0;
    }
    if (fill && !upload(format, expandPalette)) {
        assertFailed("KX", "Failed to lock dx8 teture", kSourceFile, 174);
        breakpointTrap();
    }
    // Ready even when nothing was filled, e.g. for a palettised DDS, which stays blank.
    mReady = true;
    // The size is read before deleteImage() frees the image.
    uint32_t uploaded = mImage ? mImage->size() : 0;
    deleteImage();
    return uploaded;
}

// D3DLOCK_DISCARD replaces the whole level. Each branch copies only as many rows as the data
// covers, so short data leaves the lower rows unwritten.
bool Texture::upload(int format, bool expandPalette) {
    D3DLOCKED_RECT locked;
    if (FAILED(mHandle->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD))) {
        return false;
    }
    uint8_t* target = static_cast<uint8_t*>(locked.pBits);
    const uint8_t* source = mImage->data();
    uint32_t size = mImage->size();
    if (expandPalette) {
        // Palette entries (R, G, B, A) first, then one index per pixel; indices
        // past the palette read as transparent black.
        uint32_t pixels = mWidth * mHeight;
        // A 16 x 16 PNG with 256 colours has 1024 + 256 = 1280 bytes: 256 pixels and 1024 palette
        // bytes. Indices are single bytes, so they never reach past the 1024-byte palette.
        uint32_t paletteBytes = size > pixels ? size - pixels : 0;
        uint8_t palette[256 * 4] = {};
        std::memcpy(palette, source, std::min<uint32_t>(paletteBytes, sizeof(palette)));
        const uint8_t* indices = source + paletteBytes;
        uint32_t rows = std::min<uint32_t>(mHeight, (size - paletteBytes) / std::max<uint32_t>(mWidth, 1));
        for (uint32_t y = 0; y < rows; ++y) {
            uint8_t* out = target + size_t(y) * locked.Pitch;
            for (uint32_t x = 0; x < mWidth; ++x) {
                const uint8_t* entry = palette + indices[size_t(y) * mWidth + x] * 4;
                out[x * 4] = entry[2];
                out[x * 4 + 1] = entry[1];
                out[x * 4 + 2] = entry[0];
                out[x * 4 + 3] = entry[3];
            }
        }
    } else if (format == D3DFMT_A8R8G8B8) {
        // Rows are capped by the data: width 64 means 256 bytes per row, so 16384 bytes fill at
        // most 64 rows.
        uint32_t rows = std::min<uint32_t>(mHeight, size / std::max<uint32_t>(mWidth * 4, 1));
        copySwappingRedBlue(source, mWidth * 4, mWidth, rows, target, locked.Pitch);
    } else if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
        // Compressed blocks go in as stored, one locked row of blocks at a
        // time, never past the top level nor past the file's data.
        uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        // Each block covers 4 x 4 texels, so a 10 x 6 DXT1 image needs 3 * 2 blocks of 8 bytes, or
        // 48 bytes.
        uint32_t topLevel = ((mWidth + 3) / 4) * ((mHeight + 3) / 4) * blockBytes;
        uint32_t total = std::min(topLevel, size);
        for (uint32_t copied = 0; copied < total; copied += uint32_t(locked.Pitch)) {
            std::memcpy(target + copied, source + copied, std::min<uint32_t>(uint32_t(locked.Pitch), total - copied));
        }
    } else if (format == D3DFMT_A8L8 || format == D3DFMT_L8) {
        // Source rows are tightly packed at 2 bytes per texel (A8L8) or 1 (L8); target rows step
        // by the pitch.
        uint32_t rowBytes = mWidth * (format == D3DFMT_A8L8 ? 2 : 1);
        uint32_t rows = std::min<uint32_t>(mHeight, size / std::max<uint32_t>(rowBytes, 1));
        for (uint32_t y = 0; y < rows; ++y) {
            std::memcpy(target + size_t(y) * locked.Pitch, source + size_t(y) * rowBytes, rowBytes);
        }
    }
    mHandle->UnlockRect(0);
    return true;
}

// Returns 0 on success, 1 without a handle or when the lock fails. Pixel formats 17 and 18 are
// copied raw at 2 and 1 bytes per pixel. Any other format is read as 4-byte R, G, B, A and
// swapped.
int Texture::updatePixels(uint32_t width, uint32_t height, const uint8_t* pixels, int pixelFormat) {
    if (!mHandle) {
        return 1;
    }
    D3DLOCKED_RECT locked;
    // There is no discard flag here, so texels outside the copied area keep their contents.
    if (FAILED(mHandle->LockRect(0, &locked, nullptr, 0))) {
        return 1;
    }
    // Only the overlap is copied, but source rows step by the full given width: a 128 x 64 texture
    // fed 100 x 100 pixels takes 64 rows of 100 texels from rows 100 pixels wide.
    uint32_t rows = std::min(mHeight, height);
    uint32_t columns = std::min(mWidth, width);
    uint8_t* target = static_cast<uint8_t*>(locked.pBits);
    if (pixelFormat == 17 || pixelFormat == 18) {
        uint32_t bytesPerPixel = pixelFormat == 17 ? 2 : 1;
        for (uint32_t y = 0; y < rows; ++y) {
            std::memcpy(target + size_t(y) * locked.Pitch, pixels + size_t(y) * width * bytesPerPixel,
                        size_t(columns) * bytesPerPixel);
        }
    } else {
        copySwappingRedBlue(pixels, width * 4, columns, rows, target, locked.Pitch);
    }
    mHandle->UnlockRect(0);
    return 0;
}

// Only textures whose usage is not TU_DEFAULT are rebuilt. Their device object is dropped and made
// again in the default pool.
void Texture::reset() {
    if (mTextureUsage == TU_DEFAULT) {
        return;
    }
    writeLog("Texture::reset() mTextureUsage %i mTextureFormat %i mHandle %p", mTextureUsage, mTextureFormat,
             static_cast<void*>(mHandle));
    destroy();
    // Marked ready even if the CreateTexture below fails and leaves the handle null.
    mReady = true;
    // A 0 x 0 texture follows the screen: the virtual size clipped to the viewport, so 1024 x 768
    // in an 800 x 600 viewport gives 800 x 600. destroy() keeps the size, so later resets reuse
    // it.
    if (mWidth == 0 || mHeight == 0) {
        D3DVIEWPORT8 viewport = {};
        device()->GetViewport(&viewport);
        RenderSystem* renderSystem = RenderSystem::checkInstance();
        mWidth = std::min<uint32_t>(uint32_t(std::max(renderSystem->getVirtualWidth(), 0)), viewport.Width);
        mHeight = std::min<uint32_t>(uint32_t(std::max(renderSystem->getVirtualHeight(), 0)), viewport.Height);
        // A minimised window has no area; the texture keeps one texel so
        // that the frame still has a target.
        mWidth = std::max<uint32_t>(mWidth, 1);
        mHeight = std::max<uint32_t>(mHeight, 1);
    }
    mBytes = mWidth * mHeight * 4;
    // Only TU_RENDER_TEXTURE has a creation path; any other non-default usage asserts.
    if (mTextureUsage != TU_RENDER_TEXTURE) {
        assertFailed("KX", "ERROR: There is no implementation for creating texture with specified usage type",
                     kSourceFile, 358);
        breakpointTrap();
    }
    writeLog("Create texture TU_RENDER_TEXTURE size (%i, %i)", int(mWidth), int(mHeight));
    // A render target must live in the default pool, which is why onDeviceLost() releases it and
    // reset() recreates it.
    if (FAILED(device()->CreateTexture(mWidth, mHeight, 1, D3DUSAGE_RENDERTARGET,
                                       D3DFORMAT(toD3DFormat(mTextureFormat)), D3DPOOL_DEFAULT, &mHandle))) {
        mHandle = nullptr;
    }
    writeLog("mHandle %p", static_cast<void*>(mHandle));
}

// Frees both the image and the device object but keeps the size, so reset() can rebuild at the
// same dimensions.
void Texture::releaseDeviceObject() {
    writeLog("Texture::destroy() mTextureUsage %i mTextureFormat %i mHandle %p", mTextureUsage, mTextureFormat,
             static_cast<void*>(mHandle));
    deleteImage();
    if (mHandle) {
        mHandle->Release();
        mHandle = nullptr;
    }
}

void Texture::destroy() { releaseDeviceObject(); }

} // namespace KX
