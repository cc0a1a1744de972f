/*
 * Draws the super-mode meter: a strip of quads shaped by the controller's displayed segment
 * values, followed by a scene whose bar mask is cropped to the double progress. The constructor
 * loads the scene, finds the mask and records its full size and first source rectangle; update
 * must run before render so strip and mask match the current frame.
 */
#include "game/level/super_mode_bar.h"

#include "game/core/board_scene_loader.h"
#include "game/level/match3_game_extension.h"
#include "game/level/super_mode_controller.h"
#include "render_data.h"
#include "render_system_dx8.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "sprite.h"

namespace M3 {

namespace {

KX::Sprite* maskSprite(AE::ISceneNode* mask) {
    auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(mask);
    return sprite ? sprite->getSprite() : nullptr;
}

} // namespace

SuperModeBar::SuperModeBar(Match3GameExtension* game) : mGame(game) {
    mScene = loadBoardScene("super_mode_bar_xml");
    mMask = mScene ? mScene->findByPath("/root_group/masks_bar") : nullptr;
    if (mMask) {
        mMaskSize = mMask->getSize();
        if (KX::Sprite* sprite = maskSprite(mMask); sprite && sprite->getSrcRectCount() > 0) {
            mMaskRect = sprite->getSrcRect(0);
        }
    }
    mStrip = new KX::RenderData();
    mStrip->allocateVertices(kVertices);
}

SuperModeBar::~SuperModeBar() {
    delete mScene;
    delete mStrip;
}

// Quad i spans one segment width. Its top corners rise above mOrigin.y by mFullHeight times
// display[i] and display[i+1], with the index clamped to the last segment, and its bottom lies on
// mOrigin.y. For example, origin y 500, height 200 and value 0.25 give 450.
void SuperModeBar::updateStrip() {
    const SuperModeController* superMode = mGame ? mGame->mSuperModeController : nullptr;
    if (!superMode || !mStrip) {
        return;
    }
    const auto height = [&](int segment) {
        const int index = segment < SuperModeController::kSegments ? segment : SuperModeController::kSegments - 1;
        return mOrigin.y - mFullHeight * superMode->mDisplay[index];
    };
    for (int i = 0; i < kQuads; ++i) {
        const float left = mOrigin.x + static_cast<float>(i) * mSegmentWidth;
        const float right = mOrigin.x + static_cast<float>(i + 1) * mSegmentWidth;
        // Four vertices per quad, in the order top-left, top-right, bottom-right, bottom-left.
        const uint32_t v = static_cast<uint32_t>(i) * 4;
        mStrip->setPosition(v, left, height(i), 1.0f);
        mStrip->setPosition(v + 1, right, height(i + 1), 1.0f);
        mStrip->setPosition(v + 2, right, mOrigin.y, 1.0f);
        mStrip->setPosition(v + 3, left, mOrigin.y, 1.0f);
        for (uint32_t k = 0; k < 4; ++k) {
            mStrip->setDiffuse(v + k, kStripColour);
        }
    }
}

// Width and source rectangle shrink by the same fraction, so the texture is cut rather than
// squeezed. For example, progress 0.5 on a 200-wide rectangle from left 10 ends at 110.
void SuperModeBar::updateMask() {
    const SuperModeController* superMode = mGame ? mGame->mSuperModeController : nullptr;
    if (!mMask || !superMode) {
        return;
    }
    const float progress = superMode->mDoubleProgress;
    mMask->setSize(KX::Vector2<float>(progress * mMaskSize.x, mMaskSize.y));
    if (KX::Sprite* sprite = maskSprite(mMask)) {
        const KX::Rect cut(mMaskRect.left, mMaskRect.top, mMaskRect.left + mMaskRect.width() * progress,
                           mMaskRect.bottom);
        sprite->setSrcRect(0, cut, true);
    }
}

void SuperModeBar::update(float dt) {
    updateStrip();
    updateMask();
    if (mScene) {
        mScene->update(dt);
    }
}

// The strip is drawn between two flushes, so it is not batched with the scene drawing before or
// after it; the scene draws over it.
void SuperModeBar::render() {
    if (KX::RenderSystem* render = KX::RenderSystem::instance(); render && mStrip) {
        render->flush();
        render->draw(mStrip);
        render->flush();
    }
    if (mScene) {
        AE::renderScene(mScene);
    }
}

} // namespace M3
