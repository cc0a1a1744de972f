// One texture: its size, format and usage, the reference count its users
// hold, the decoded image until the upload, and the device object.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class IDirect3DTexture8;

namespace KX {

class Image;

enum TextureUsage {
    TU_DEFAULT = 0,
    TU_RENDER_TEXTURE = 1,
};

// Values of mTextureFormat.
enum TextureFormat {
    TF_BACK_BUFFER = 0,
    TF_A8R8G8B8 = 1,
    TF_X8R8G8B8 = 2,
    TF_A8L8 = 3,
    TF_L8 = 4,
};

class Texture {
public:
    // Decodes the file of that name: the first of the PNG, DDS, KXT and JPEG
    // decoders that recognises it loads it. None: fatal.
    Texture(const std::string& name, const std::string& package);
    // Takes ownership of an already decoded image.
    explicit Texture(Image* image);
    // An image-less texture of a given size (render and empty textures).
    Texture(uint32_t width, uint32_t height, int usage, int format);
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Creates the device object and fills it from the image, which is then
    // freed. Returns the bytes uploaded; 0 when the device refused it.
    uint32_t create();
    // Overwrites the device object's pixels; 0 on success, 1 without a device
    // object or when it cannot be locked. pixelFormat 17: A8L8, 18: L8, else
    // R, G, B, A.
    int updatePixels(uint32_t width, uint32_t height, const uint8_t* pixels, int pixelFormat);
    // Re-creates a render texture's device object; ordinary textures are left alone.
    void reset();
    // Frees the image and the device object.
    void destroy();
    // Frees only the device object of a render texture (before a device reset).
    void releaseDeviceObject();

    // The Direct3D format of a format value; 0 asks the back buffer.
    static int toD3DFormat(int textureFormat);

    IDirect3DTexture8* getHandle() const { return mHandle; }
    int getWidth() const { return int(mWidth); }
    int getHeight() const { return int(mHeight); }
    uint32_t getBytes() const { return mBytes; }
    bool isReady() const { return mReady; }
    int getUsage() const { return mTextureUsage; }
    int getFormat() const { return mTextureFormat; }
    Image* getImage() const { return mImage; }

    // Counted references, taken by whoever stores the texture for drawing and
    // given back through TextureManager::release.
    void addRef() { ++mReferenceCount; }
    int dropReference() { return --mReferenceCount; }
    int getRefCount() const { return mReferenceCount; }

    // Frees the decoded image (the manager does this when a texture is released).
    void deleteImage();

private:
    void takeImage(Image* image);
    bool upload(int d3dFormat, bool expandPalette);

    IDirect3DTexture8* mHandle = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mBytes = 0;
    std::atomic<int> mReferenceCount{0};
    Image* mImage = nullptr;
    uint8_t* mData = nullptr;
    bool mReady = false;
    int mTextureUsage = TU_DEFAULT;
    int mTextureFormat = TF_A8R8G8B8;
};

} // namespace KX
