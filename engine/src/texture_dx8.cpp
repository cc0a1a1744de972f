#include "texture_dx8.h"

#include "kx_d3d8.h"

namespace KX {

Texture::Texture(const std::string& name, IDirect3DTexture8* handle, unsigned usage)
    : mName(name), mHandle(handle), mUsage(usage) {}

Texture::~Texture() {
    if (mHandle) {
        mHandle->Release();
    }
}

void Texture::setHandle(IDirect3DTexture8* handle) {
    if (mHandle) {
        mHandle->Release();
    }
    mHandle = handle;
}

int Texture::getWidth() const { return mHandle ? static_cast<int>(mHandle->width) : 0; }

int Texture::getHeight() const { return mHandle ? static_cast<int>(mHandle->height) : 0; }

void Texture::release() {
    if (--mRefCount <= 0) {
        delete this;
    }
}

} // namespace KX
