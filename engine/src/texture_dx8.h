// The part of a texture the render system needs: the device texture behind it
// and a reference count. The texture manager owns textures; until it exists
// a texture deletes itself when its last reference is released.
#pragma once

#include <string>

class IDirect3DTexture8;

namespace KX {

class Texture {
public:
    // Takes over one reference on the device texture (may be null: not created yet).
    Texture(const std::string& name, IDirect3DTexture8* handle, unsigned usage);
    virtual ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& getName() const { return mName; }
    IDirect3DTexture8* getHandle() const { return mHandle; }
    // Ready once its device object exists.
    bool isReady() const { return mHandle != nullptr; }
    void setHandle(IDirect3DTexture8* handle);
    unsigned getUsage() const { return mUsage; }
    int getWidth() const;
    int getHeight() const;

    void addRef() { ++mRefCount; }
    // Drops one reference; the texture is deleted when none are left.
    void release();
    int getRefCount() const { return mRefCount; }

private:
    std::string mName;
    IDirect3DTexture8* mHandle;
    unsigned mUsage;
    int mRefCount = 1;
};

} // namespace KX
