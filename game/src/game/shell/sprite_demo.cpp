/*
 * Builds the demo sprites from one script, moves them by elapsed time and draws them. Every sprite
 * created goes into mSprites. The tokens also go into mTurning, and the scrolling copy and cycling
 * gem keep their own pointers for their motion. The 28 fast sprites exist only alongside the
 * cycling gem. update positions everything from mTime, draw draws in the order added, and the
 * destructor returns each sprite to its manager.
 */
#include "sprite_demo.h"

#include "animation.h"
#include "fast_sprite.h"
#include "frame_animation.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <cmath>

namespace M3 {

namespace {

const char* const kScript = "demo_sprites_lua";
const char* const kPackage = "default";
const char* const kTokens[] = {"TokenBlue", "TokenGreen",  "TokenOrange", "TokenPurple",
                               "TokenRed",  "TokenWhite", "TokenYellow"};

} // namespace

SpriteDemo::SpriteDemo() {
    auto* sprites = KX::SpriteManager<KX::Sprite>::checkInstance();
    for (const char* table : kTokens) {
        if (KX::Sprite* token = sprites->tryCreateSprite(kScript, table, kPackage)) {
            mSprites.push_back(token);
            mTurning.push_back(token);
        }
    }
    for (const char* table : {"BigRed", "GlowYellow", "MeshGreen"}) {
        if (KX::Sprite* sprite = sprites->tryCreateSprite(kScript, table, kPackage)) {
            mSprites.push_back(sprite);
        }
    }
    // Index 4 is the red token only when all seven tokens loaded. With fewer than five tokens, the
    // first loaded token is copied instead.
    if (!mSprites.empty() && !mTurning.empty()) {
        // A copy of the red token scrolls through a clip rectangle.
        mScrolling = sprites->createSprite(*mTurning[mTurning.size() > 4 ? 4 : 0]);
        mScrolling->setAngle(0.0f);
        mScrolling->mClipRect = KX::Rect(160.0f, 440.0f, 864.0f, 540.0f);
        mScrolling->setClipping(true);
        // The copy joins mSprites but not mTurning, so update never swings it.
        mSprites.push_back(mScrolling);
    }
    mCycle = sprites->tryCreateSprite(kScript, "CycleGem", kPackage);
    if (mCycle) {
        mSprites.push_back(mCycle);
        mCycleAnimation = new KX::FrameAnimation;
        // Each animation step writes the cell track into mCycleCell, which update hands to mCycle
        // as its source rectangle. If the script fails to load, mCycle keeps its own rectangle and
        // does not cycle.
        KX::Animation::bindParameter<KX::Rect>(mCycleAnimation->mTracks, "cell", &mCycleCell);
        if (!mCycleAnimation->loadFromScript("TokenCycle", "token_cycle_lua", kPackage)) {
            delete mCycleAnimation;
            mCycleAnimation = nullptr;
        }
    }
    auto* fast = KX::SpriteManager<KX::FastSprite>::checkInstance();
    if (mCycle) {
        for (int i = 0; i < 28; ++i) {
            KX::FastSprite* gem = fast->createSprite(kScript, "SmallGem", kPackage);
            // Seven 64-wide cells repeat across the 28 gems. For example, gem 9 takes 128 to 192,
            // and gem 27 sits at x 160 + 27 * 26 = 862.
            float cell = float(i % 7) * 64.0f;
            gem->setSrcRect(0, KX::Rect(cell, 0.0f, cell + 64.0f, 64.0f));
            gem->mPosition = KX::Vector2<float>(160.0f + float(i) * 26.0f, 600.0f);
            mFastSprites.push_back(gem);
        }
    }
}

SpriteDemo::~SpriteDemo() {
    delete mCycleAnimation;
    // A manager that is already gone is skipped, and its sprites are not released through it.
    if (auto* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
        for (KX::Sprite* sprite : mSprites) {
            sprites->releaseSprite(sprite);
        }
    }
    if (auto* fast = KX::SpriteManager<KX::FastSprite>::instance()) {
        for (KX::FastSprite* sprite : mFastSprites) {
            fast->releaseSprite(sprite);
        }
    }
}

void SpriteDemo::update(float dt) {
    mTime += dt;
    for (size_t i = 0; i < mTurning.size(); ++i) {
        mTurning[i]->setAngle(std::sin(mTime * 1.5f + float(i) * 0.7f) * 25.0f);
    }
    if (mSprites.size() > mTurning.size()) {
        // The glow turns all the way round.
        for (KX::Sprite* sprite : mSprites) {
            // Every sprite with blend mode 2, a token included, turns 40 per second, one full turn
            // every 9 seconds.
            if (sprite->getBlendMode() == 2) {
                sprite->setAngle(std::fmod(mTime * 40.0f, 360.0f));
            }
        }
    }
    if (mScrolling) {
        // x runs from 96 to 928 and wraps every 832 / 120, about 6.9 seconds. The copy therefore
        // enters and leaves the clip band from 160 to 864, and y 456 lies inside its 440 to 540
        // rows.
        float x = 96.0f + std::fmod(mTime * 120.0f, 832.0f);
        mScrolling->setPosition(x, 456.0f);
    }
    if (mCycleAnimation) {
        mCycleAnimation->update(dt);
        mCycle->setSrcRect(0, mCycleCell, true);
    }
    for (size_t i = 0; i < mFastSprites.size(); ++i) {
        mFastSprites[i]->mPosition.y = 600.0f + std::sin(mTime * 3.0f + float(i) * 0.4f) * 12.0f;
    }
}

void SpriteDemo::draw() {
    for (KX::Sprite* sprite : mSprites) {
        // Vertices are rebuilt before each draw so that this frame's angle, position and source
        // rectangle show.
        sprite->updateVertices();
        sprite->draw();
    }
    for (KX::FastSprite* sprite : mFastSprites) {
        sprite->draw();
    }
}

} // namespace M3
