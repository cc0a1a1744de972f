/*
 * Creates, tracks and deletes sprites of one type for SpriteManager<T>. Each creator takes the
 * recursive lock, builds the sprite with new, initialises it through one Sprite or FastSprite
 * loader, and only then passes it to adopt, which appends it to the list. Release and clear delete
 * what the list holds.
 */
#include "sprite_manager.h"

#include "fast_sprite.h"
#include "sprite.h"

#include <algorithm>

namespace KX {

template <class T>
SpriteManager<T>::~SpriteManager() {
    // clear takes the same mutex again, which the recursive mutex allows on this thread.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    clear();
}

// Takes no lock itself; every caller already holds mMutex, so the append stays inside the
// creator's lock.
template <class T>
T* SpriteManager<T>::adopt(T* sprite) {
    mSprites.push_back(sprite);
    return sprite;
}

template <class T>
T* SpriteManager<T>::createSprite(const std::string& script, const std::string& table, const std::string& package) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    T* sprite = new T;
    // Chosen at compile time: only Sprite is given the aborting loader, while FastSprite goes
    // through its own loadFromScript, whose result is not checked.
    if constexpr (std::is_same_v<T, Sprite>) {
        sprite->loadFromScriptOrAbort(table, script, package);
    } else {
        sprite->loadFromScript(table, script, package);
    }
    return adopt(sprite);
}

template <class T>
T* SpriteManager<T>::createSprite(const std::string& textureName, const std::string& package) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    T* sprite = new T;
    sprite->setTexture(textureName, package);
    return adopt(sprite);
}

template <class T>
T* SpriteManager<T>::createSpriteFromData(Texture* texture) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    T* sprite = new T;
    sprite->init(texture);
    return adopt(sprite);
}

template <class T>
T* SpriteManager<T>::tryCreateSprite(const std::string& script, const std::string& table, const std::string& package)
    requires std::is_same_v<T, Sprite>
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    T* sprite = new T;
    // A nonzero result deletes the sprite before adoption, so the list never holds a failed load.
    if (sprite->loadFromScript(script, package, table) != 0) {
        delete sprite;
        return nullptr;
    }
    return adopt(sprite);
}

template <class T>
T* SpriteManager<T>::createSprite(XmlDataReader& reader)
    requires std::is_same_v<T, Sprite>
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    T* sprite = new T;
    sprite->load(reader);
    return adopt(sprite);
}

template <class T>
T* SpriteManager<T>::createSprite(const Sprite& source)
    requires std::is_same_v<T, Sprite>
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return adopt(new T(source));
}

template <class T>
void SpriteManager<T>::releaseSprite(T* sprite) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!sprite) {
        return;
    }
    // A pointer never adopted, or already released, is not found and left alone, so releasing
    // twice deletes once.
    auto it = std::find(mSprites.begin(), mSprites.end(), sprite);
    if (it == mSprites.end()) {
        return;
    }
    mSprites.erase(it);
    delete sprite;
}

template <class T>
void SpriteManager<T>::clear() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (T* sprite : mSprites) {
        delete sprite;
    }
    mSprites.clear();
}

template <class T>
size_t SpriteManager<T>::getSpriteCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mSprites.size();
}

template <class T>
bool SpriteManager<T>::holds(const T* sprite) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return std::find(mSprites.begin(), mSprites.end(), sprite) != mSprites.end();
}

// Member definitions live only in this file, so these lines let other files link against both
// managers; the Sprite-only constrained members are not instantiated for FastSprite.
template class SpriteManager<Sprite>;
template class SpriteManager<FastSprite>;

} // namespace KX
