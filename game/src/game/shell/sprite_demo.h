// What the window shows until the game's application states exist: the demo
// sprites of "demo_sprites_lua" turning, stepping through the token atlas,
// scrolling through a clip rectangle and drawn as fast sprites.
#pragma once

#include "rect.h"

#include <vector>

namespace KX {
class FastSprite;
class FrameAnimation;
class Sprite;
} // namespace KX

namespace M3 {

class SpriteDemo {
public:
    // Sprites that cannot be loaded are left out (and logged).
    SpriteDemo();
    ~SpriteDemo();

    SpriteDemo(const SpriteDemo&) = delete;
    SpriteDemo& operator=(const SpriteDemo&) = delete;

    void update(float dt);
    // Inside an open frame.
    void draw();

    size_t getSpriteCount() const { return mSprites.size() + mFastSprites.size(); }

private:
    std::vector<KX::Sprite*> mSprites;
    std::vector<KX::Sprite*> mTurning;
    KX::Sprite* mCycle = nullptr;
    KX::Sprite* mScrolling = nullptr;
    std::vector<KX::FastSprite*> mFastSprites;
    KX::FrameAnimation* mCycleAnimation = nullptr;
    KX::Rect mCycleCell;
    float mTime = 0.0f;
};

} // namespace M3
