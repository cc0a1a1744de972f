// The two owners of every sprite: SpriteManager<Sprite> and
// SpriteManager<FastSprite>. They construct, initialise and list sprites, and
// delete them when users hand them back; they never draw them. Every
// operation runs under the manager's recursive lock, loading included, so
// creation and release are safe from job threads.
#pragma once

#include "singleton.h"

#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace KX {

class FastSprite;
class Sprite;
class Texture;
class XmlDataReader;

template <class T>
class SpriteManager : public Singleton<SpriteManager<T>> {
public:
    SpriteManager() = default;
    ~SpriteManager() override;

    // From a script's global table; a missing script or table is fatal.
    T* createSprite(const std::string& script, const std::string& table, const std::string& package);
    // From a texture found or loaded by name; none is fatal.
    T* createSprite(const std::string& textureName, const std::string& package);
    // From a texture already at hand; null gives an untextured 32 x 32 sprite.
    T* createSpriteFromData(Texture* texture);

    // Like createSprite, but a missing script or table is logged and gives null.
    T* tryCreateSprite(const std::string& script, const std::string& table, const std::string& package)
        requires std::is_same_v<T, Sprite>;
    // From the reader's current element.
    T* createSprite(XmlDataReader& reader)
        requires std::is_same_v<T, Sprite>;
    // A deep copy.
    T* createSprite(const Sprite& source)
        requires std::is_same_v<T, Sprite>;

    // Deletes a sprite this manager holds; null or unknown pointers change nothing.
    void releaseSprite(T* sprite);
    // Deletes every sprite, front to back.
    void clear();

    size_t getSpriteCount();
    bool holds(const T* sprite);

private:
    T* adopt(T* sprite);

    std::vector<T*> mSprites;
    std::recursive_mutex mMutex;
};

extern template class SpriteManager<Sprite>;
extern template class SpriteManager<FastSprite>;

} // namespace KX
