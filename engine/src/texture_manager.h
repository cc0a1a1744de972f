// The registry of textures by package and logical name. Textures may be
// requested from any thread: the image is decoded on the caller's thread, the
// device object is made on the main thread at the next frame end from the
// pending list, and released textures wait in the deferred list until then.
#pragma once

#include "singleton.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

class Image;
class Texture;

class TextureManager : public Singleton<TextureManager> {
public:
    TextureManager();
    ~TextureManager() override;

    // No reference is taken by any of these: the caller takes its own.
    Texture* findTexture(const std::string& name, const std::string& package);
    Texture* getTexture(const std::string& name, const std::string& package);
    // Takes ownership of the image in every case: when the name is already
    // registered, the image is freed and the registered texture returned.
    Texture* addTexture(const std::string& name, const std::string& package, Image* image);

    // Drops one reference; at zero the texture is unregistered and destroyed
    // at the next frame end. Unknown textures are ignored.
    void release(Texture* texture);
    // Unregisters and defers destruction whatever the reference count.
    void removeTexture(Texture* texture);

    Texture* createRenderTexture();
    Texture* createEmptyTexture(uint32_t width, uint32_t height, int format);

    void addPending(Texture* texture);
    // 0 when found and removed, 1 when not in the list.
    int removePending(Texture* texture);

    // Frame end, main thread: destroys deferred textures, then creates the
    // device objects of the pending ones.
    void createPendingTextures();
    void destroyDeferredTextures();

    // Around a device reset, main thread.
    void onDeviceLost();
    void onDeviceReset();

    uint64_t getTotalBytes();
    uint64_t getPeakBytes();
    size_t getPendingCount();
    size_t getDeferredCount();

private:
    Texture* registerTexture(const std::string& name, const std::string& package, Texture* texture);
    void unregister(Texture* texture, bool counted);

    std::map<std::string, std::map<std::string, Texture*>> mTextures;
    uint64_t mTotalBytes = 0;
    uint64_t mPeakBytes = 0;
    std::vector<Texture*> mPending;
    std::vector<Texture*> mDeferred;
    std::recursive_mutex mPendingMutex;
    std::recursive_mutex mMapMutex;
    std::recursive_mutex mDeferredMutex;
};

} // namespace KX
