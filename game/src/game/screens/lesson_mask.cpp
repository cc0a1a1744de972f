/*
 * Darkens the screen around a set of named holes during a lesson. Each hole is a sprite with a
 * screen rectangle and an orientation: 0 applies in both, 1 in landscape, 2 in portrait.
 * rebuildShade cuts the screen into a grid at every active hole edge and keeps as shade each cell
 * no hole covers. drawShade draws those cells with one shared black sprite at an alpha that
 * startFade and updateFade raise from 0 to mMaxAlpha.
 */
#include "game/screens/lesson_mask.h"

#include "color.h"
#include "config_manager.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

KX::SpriteManager<KX::Sprite>* sprites() { return KX::SpriteManager<KX::Sprite>::instance(); }

// A cell counts as inside a hole only when all four of its corners lie in the hole's rectangle.
bool holeCovers(const KX::Rect& hole, const KX::Rect& cell) {
    return hole.containsXY(cell.left, cell.top) && hole.containsXY(cell.right, cell.top) &&
           hole.containsXY(cell.left, cell.bottom) && hole.containsXY(cell.right, cell.bottom);
}

} // namespace

LessonMask::LessonMask() {
    if (KX::SpriteManager<KX::Sprite>* manager = sprites()) {
        // One untextured sprite is shared by every shade rectangle and resized for each one.
        mShadeSprite = manager->createSpriteFromData(nullptr);
    }
    if (mShadeSprite) {
        mShadeSprite->setColor(KX::Color(0.0f, 0.0f, 0.0f, mMaxAlpha));
    }
}

LessonMask::~LessonMask() {
    clearHoles();
    if (mShadeSprite) {
        if (KX::SpriteManager<KX::Sprite>* manager = sprites()) {
            manager->releaseSprite(mShadeSprite);
        }
        mShadeSprite = nullptr;
    }
}

KX::Vector2<float> LessonMask::screenSize() {
    KX::ConfigManager* config = KX::ConfigManager::instance();
    if (!config || !config->mCurrentPlatform) {
        // Without a config or platform the size is zero, so the shade grid covers nothing.
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    return KX::Vector2<float>(float(config->mCurrentPlatform->width), float(config->mCurrentPlatform->height));
}

void LessonMask::clearHoles() {
    KX::SpriteManager<KX::Sprite>* manager = sprites();
    for (Hole& hole : mHoles) {
        if (hole.mSprite && manager) {
            manager->releaseSprite(hole.mSprite);
        }
    }
    mHoles.clear();
}

void LessonMask::addHole(const std::string& name, int32_t orientation, bool centred,
                         const KX::Vector2<float>& position) {
    // An empty name or a sprite that fails to load adds no hole.
    if (name.empty()) {
        return;
    }
    KX::SpriteManager<KX::Sprite>* manager = sprites();
    KX::Sprite* sprite = manager ? manager->createSprite(kSpriteScript, name, "default") : nullptr;
    if (!sprite) {
        return;
    }
    const KX::Vector2<float> size = sprite->getSize();
    KX::Vector2<float> topLeft = position;
    if (centred) {
        // Centred at (100, 100), a 40 by 20 sprite gets its top-left at (80, 90) and the rect (80,
        // 90, 120, 110).
        topLeft = KX::Vector2<float>(position.x - size.x * 0.5f, position.y - size.y * 0.5f);
    }
    sprite->setPosition(topLeft);
    sprite->setColor(KX::Color(1.0f, 1.0f, 1.0f, 192.0f / 255.0f));
    Hole hole;
    hole.mName = name;
    hole.mSprite = sprite;
    hole.mRect = KX::Rect(topLeft.x, topLeft.y, topLeft.x + size.x, topLeft.y + size.y);
    hole.mOrientation = orientation;
    mHoles.push_back(hole);
}

bool LessonMask::isHoleActive(const Hole& hole) const {
    return hole.mOrientation == 0 || hole.mOrientation == mOrientation;
}

void LessonMask::rebuildShade() {
    mShadeRects.clear();
    const KX::Vector2<float> screen = screenSize();
    // Wider than tall counts as 1; a square screen counts as 2.
    mOrientation = screen.y < screen.x ? 1 : 2;
    // On an 800 by 600 screen with one hole (100, 50, 300, 150), xs is 0, 100, 300, 800 and ys is
    // 0, 50, 150, 600: nine cells, the middle one lies in the hole, and eight become shade.
    std::vector<float> xs{0.0f};
    std::vector<float> ys{0.0f};
    for (const Hole& hole : mHoles) {
        if (isHoleActive(hole)) {
            xs.push_back(hole.mRect.left);
            xs.push_back(hole.mRect.right);
            ys.push_back(hole.mRect.top);
            ys.push_back(hole.mRect.bottom);
        }
    }
    xs.push_back(screen.x);
    ys.push_back(screen.y);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const KX::Rect cell(xs[i], ys[j], xs[i + 1], ys[j + 1]);
            bool inHole = false;
            for (const Hole& hole : mHoles) {
                if (holeCovers(hole.mRect, cell)) {
                    inHole = true;
                    break;
                }
            }
            if (!inHole) {
                mShadeRects.push_back(cell);
            }
        }
    }
}

const LessonMask::Hole* LessonMask::findHole(const std::string& name) const {
    for (const Hole& hole : mHoles) {
        // The first hole with that name is returned; later duplicates are never found.
        if (hole.mName == name) {
            return &hole;
        }
    }
    return nullptr;
}

void LessonMask::drawShade() {
    if (!mShadeSprite) {
        return;
    }
    // The alpha follows the fade: progress 0.5 with mMaxAlpha 0.6 gives 0.3.
    const KX::Color shade(0.0f, 0.0f, 0.0f, mProgress * mMaxAlpha);
    for (const KX::Rect& rect : mShadeRects) {
        mShadeSprite->setPosition(rect.left, rect.top);
        mShadeSprite->setSize(KX::Vector2<float>(rect.width(), rect.height()));
        // Grid and vertices are rebuilt for every rectangle, since the one sprite changes size
        // each time.
        mShadeSprite->updateGrid();
        mShadeSprite->setColor(shade);
        mShadeSprite->updateVertices();
        mShadeSprite->draw();
    }
}

void LessonMask::drawHoles() {
    for (Hole& hole : mHoles) {
        // Holes for the other orientation are neither drawn nor counted as grid edges.
        if (hole.mSprite && isHoleActive(hole)) {
            hole.mSprite->updateVertices();
            hole.mSprite->draw();
        }
    }
}

void LessonMask::startFade() {
    mProgress = 0.0f;
    mFadeElapsed = 0.0f;
    mFading = true;
}

void LessonMask::stopFade() {
    mFading = false;
    // Progress returns to 0, so the shade draws fully transparent until the next fade.
    mProgress = 0.0f;
}

void LessonMask::updateFade(float dt) {
    if (!mFading) {
        return;
    }
    mFadeElapsed += dt;
    // With a duration of 0.5, 0.25 elapsed gives 0.5; from 0.5 on, progress stays at 1.
    mProgress = std::min(mFadeElapsed / mFadeDuration, 1.0f);
}

} // namespace M3
