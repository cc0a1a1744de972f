/*
 * Keeps textures by package and name. A single pointer per name is shared by every caller.
 * getTexture() and addTexture() decode outside every lock; registerTexture() then inserts the
 * texture and queues it on the pending list. createPendingTextures() first destroys deferred
 * textures, then creates device objects for pending ones. release() and removeTexture() move
 * textures out of the map into the deferred list and adjust the byte totals. Three recursive
 * mutexes guard the map, the pending list and the deferred list.
 */
#include "texture_manager.h"

#include "image.h"
#include "log_system.h"
#include "texture_dx8.h"

#include <algorithm>
#include <cstdio>

namespace KX {

namespace {

// Names of generated textures; guarded by the map mutex.
int sRenderTextureCounter = 0;
int sEmptyTextureCounter = 0;

const char* kDefaultPackage = "default";

} // namespace

// Room for 256 entries up front, so bursts of loads or releases do not reallocate the lists.
TextureManager::TextureManager() {
    mPending.reserve(256);
    mDeferred.reserve(256);
}

// Destroys and deletes every registered texture directly, then the deferred ones. Pending entries
// point at textures already deleted, so they are only cleared.
TextureManager::~TextureManager() {
    std::lock_guard<std::recursive_mutex> pendingLock(mPendingMutex);
    std::lock_guard<std::recursive_mutex> mapLock(mMapMutex);
    for (auto& package : mTextures) {
        printf("total textures %li \n", long(package.second.size()));
        for (auto& entry : package.second) {
            entry.second->destroy();
            delete entry.second;
        }
    }
    mTextures.clear();
    mPending.clear();
    destroyDeferredTextures();
}

// Uses find rather than operator[], so a lookup never inserts an empty package map. Returns null
// when either the package or the name is missing.
Texture* TextureManager::findTexture(const std::string& name, const std::string& package) {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    auto packageIt = mTextures.find(package);
    if (packageIt == mTextures.end()) {
        return nullptr;
    }
    auto it = packageIt->second.find(name);
    return it == packageIt->second.end() ? nullptr : it->second;
}

Texture* TextureManager::registerTexture(const std::string& name, const std::string& package, Texture* texture) {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    // Another thread may have loaded the same name while this one decoded:
    // the first registration wins, so every caller shares one texture and the
    // second copy, which nobody has seen yet, is simply dropped.
    Texture*& slot = mTextures[package][name];
    if (slot) {
        delete texture;
        return slot;
    }
    slot = texture;
    // Bytes are counted once, at the first registration. With 10 MB registered, adding a 2 MB
    // texture makes both the total and the peak 12 MB.
    mTotalBytes += texture->getBytes();
    mPeakBytes = std::max(mPeakBytes, mTotalBytes);
    addPending(texture);
    return texture;
}

// The map lock is released between the lookup and the registration; registerTexture() settles the
// race when two threads load the same name.
Texture* TextureManager::getTexture(const std::string& name, const std::string& package) {
    if (Texture* existing = findTexture(name, package)) {
        return existing;
    }
    // Decoding runs here, on the caller's thread, outside every lock.
    Texture* texture = new Texture(name, package);
    return registerTexture(name, package, texture);
}

// Like getTexture(), but the caller's image is used. Ownership of the image passes here even on a
// hit.
Texture* TextureManager::addTexture(const std::string& name, const std::string& package, Image* image) {
    if (Texture* existing = findTexture(name, package)) {
        delete image;
        return existing;
    }
    Texture* texture = new Texture(image);
    return registerTexture(name, package, texture);
}

// Scans every package for the pointer; a texture not found is ignored. With counted, the texture
// stays registered while dropReference() leaves at least one reference. Its image is freed at
// once, but the device object waits for the next frame end.
void TextureManager::unregister(Texture* texture, bool counted) {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    for (auto& package : mTextures) {
        for (auto it = package.second.begin(); it != package.second.end(); ++it) {
            if (it->second != texture) {
                continue;
            }
            if (counted && texture->dropReference() >= 1) {
                return;
            }
            removePending(texture);
            // The subtraction is clamped, so the unsigned total cannot wrap below zero.
            mTotalBytes -= std::min<uint64_t>(texture->getBytes(), mTotalBytes);
            {
                std::lock_guard<std::recursive_mutex> deferredLock(mDeferredMutex);
                texture->deleteImage();
                mDeferred.push_back(texture);
            }
            package.second.erase(it);
            return;
        }
    }
}

void TextureManager::release(Texture* texture) { unregister(texture, true); }

void TextureManager::removeTexture(Texture* texture) { unregister(texture, false); }

// Reset runs before registration, while the texture is still 0 x 0, so it is sized to the screen.
// The map lock is taken again inside registerTexture(), which the recursive mutex allows.
Texture* TextureManager::createRenderTexture() {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    std::string name = formatString("rendertexture%i", sRenderTextureCounter++);
    writeLog("Creating render texture... (%s)", name.c_str());
    Texture* texture = new Texture(0, 0, TU_RENDER_TEXTURE, TF_BACK_BUFFER);
    texture->reset();
    return registerTexture(name, kDefaultPackage, texture);
}

// The texture has TU_DEFAULT usage and no image, so create() later makes a blank managed texture
// in the requested format.
Texture* TextureManager::createEmptyTexture(uint32_t width, uint32_t height, int format) {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    std::string name = formatString("emptytexture%i", sEmptyTextureCounter++);
    Texture* texture = registerTexture(name, kDefaultPackage, new Texture(width, height, TU_DEFAULT, format));
    writeLog("Creating empty texture... (%s)", name.c_str());
    return texture;
}

void TextureManager::addPending(Texture* texture) {
    std::lock_guard<std::recursive_mutex> lock(mPendingMutex);
    mPending.push_back(texture);
}

int TextureManager::removePending(Texture* texture) {
    std::lock_guard<std::recursive_mutex> lock(mPendingMutex);
    auto it = std::find(mPending.begin(), mPending.end(), texture);
    if (it == mPending.end()) {
        return 1;
    }
    mPending.erase(it);
    return 0;
}

// Deferred textures go first, so their device objects are freed before new ones are made in the
// same pass.
void TextureManager::createPendingTextures() {
    destroyDeferredTextures();
    // The lock is taken per texture so that loading threads can append meanwhile.
    for (;;) {
        std::lock_guard<std::recursive_mutex> lock(mPendingMutex);
        if (mPending.empty()) {
            return;
        }
        Texture* texture = mPending.front();
        // Textures that already have a device object are dropped from the list without being
        // created again.
        if (!texture->isReady()) {
            texture->create();
        }
        // A texture the device refused (size or format) leaves the list too:
        // retrying every frame would stall it; it stays registered, never drawn.
        mPending.erase(mPending.begin());
    }
}

void TextureManager::destroyDeferredTextures() {
    std::lock_guard<std::recursive_mutex> lock(mDeferredMutex);
    for (Texture* texture : mDeferred) {
        texture->destroy();
        delete texture;
    }
    mDeferred.clear();
}

// TU_DEFAULT textures live in the managed pool and survive a device loss; only the rest give up
// their device objects here.
void TextureManager::onDeviceLost() {
    for (auto& package : mTextures) {
        for (auto& entry : package.second) {
            if (entry.second->getUsage() != TU_DEFAULT) {
                entry.second->releaseDeviceObject();
            }
        }
    }
}

void TextureManager::onDeviceReset() {
    for (auto& package : mTextures) {
        for (auto& entry : package.second) {
            if (entry.second->getUsage() != TU_DEFAULT) {
                entry.second->reset();
            }
        }
    }
}

// Read under the map lock, so the values match a registration running on another thread.
uint64_t TextureManager::getTotalBytes() {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    return mTotalBytes;
}

uint64_t TextureManager::getPeakBytes() {
    std::lock_guard<std::recursive_mutex> lock(mMapMutex);
    return mPeakBytes;
}

size_t TextureManager::getPendingCount() {
    std::lock_guard<std::recursive_mutex> lock(mPendingMutex);
    return mPending.size();
}

size_t TextureManager::getDeferredCount() {
    std::lock_guard<std::recursive_mutex> lock(mDeferredMutex);
    return mDeferred.size();
}

} // namespace KX
