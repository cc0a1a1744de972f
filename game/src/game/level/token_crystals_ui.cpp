/*
 * Animates collected crystals into an on-screen bar. Each destroyed crystal component adds a
 * FlyingCrystal at its token's screen position; update eases every crystal toward its slot in a
 * stack above the bar position, squeezing the stack when it outgrows the bar, and render draws
 * each through its colour's shared scene. The count text follows the number of crystals, every
 * fifth crystal shows a multiplier popup and dispatches MultiplierReached, and a stopwatch delays
 * the bar sound after each launch. LevelStarted empties the stack.
 */
#include "game/level/token_crystals_ui.h"

#include "config_manager.h"
#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "sound_system/sound_manager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace M3 {

namespace {

// Indexed by the colour number from getCrystalColour; entry 0 means no crystal, so no scene is
// loaded for it.
const char* const kCrystalScenes[TokenCrystalsUI::kColours] = {
    nullptr,
    "token_component_crystal_red_xml",
    "token_component_crystal_green_xml",
    "token_component_crystal_blue_xml",
    "token_component_crystal_yellow_xml",
    "token_component_crystal_purple_xml",
    "token_component_crystal_white_xml",
    "token_component_crystal_orange_xml",
};

// Entry n plays when the crystal count reaches 5n; entry 0 is unused.
const char* const kPopupScenes[TokenCrystalsUI::kPopups] = {
    nullptr,
    "crystals_multiplier_popup_x2_xml",
    "crystals_multiplier_popup_x3_xml",
    "crystals_multiplier_popup_x4_xml",
    "crystals_multiplier_popup_x5_xml",
    "crystals_multiplier_popup_x6_xml",
};

// Eased motion runs in fixed steps on one clock for the whole program.
float gStepAccumulator = 0.0f;

void playSound(const char* name) {
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        sound->playSound(name);
    }
}

} // namespace

TokenCrystalsUI::TokenCrystalsUI(Match3GameExtension* game)
    : mGame(game), mStopwatchCallback(this, &TokenCrystalsUI::playBarSound) {
    // The bar's numbers are made for a 2560 by 1440 screen; a smaller
    // configured screen would leave the bar off the edge.
    const KX::ConfigManager* config = KX::ConfigManager::instance();
    if (config && config->mCurrentPlatform && config->mCurrentPlatform->width > 0 &&
        config->mCurrentPlatform->height > 0) {
        // Position and height scale per axis: a 1280 by 720 screen halves the bar's x, y and
        // height. Without a configured size the members keep their defaults.
        const float sx = static_cast<float>(config->mCurrentPlatform->width) / kReferenceWidth;
        const float sy = static_cast<float>(config->mCurrentPlatform->height) / kReferenceHeight;
        mBarPosition = KX::Vector2<float>(kBarX * sx, kBarY * sy);
        mBarHeight = kBarHeight * sy;
    }
    // Colour 0 has no scene, so loading starts at 1.
    for (int colour = 1; colour < kColours; ++colour) {
        mCrystalScenes[colour] = loadBoardScene(kCrystalScenes[colour]);
    }
    mBarScene = loadBoardScene("crystals_bar_xml");
    if (mBarScene) {
        // Null when the node is missing or is not a text node; updateCountText then does nothing.
        mCountText = dynamic_cast<AE::TextSceneNode*>(mBarScene->findByPath("/root_group/CrystalsCountValue"));
    }
    for (int i = 1; i < kPopups; ++i) {
        mPopupScenes[i] = loadBoardScene(kPopupScenes[i]);
    }
    // One slot per unit of bar capacity to begin with; update recomputes this every frame.
    mSlotStep = mBarHeight / static_cast<float>(mBarCapacity);
    updateCountText();
}

TokenCrystalsUI::~TokenCrystalsUI() {
    // mCountText lives inside mBarScene and is not deleted on its own; deleting the null entries
    // at index 0 does nothing.
    for (AE::ISceneNode*& scene : mCrystalScenes) {
        delete scene;
        scene = nullptr;
    }
    delete mBarScene;
    mBarScene = nullptr;
    for (AE::ISceneNode*& scene : mPopupScenes) {
        delete scene;
        scene = nullptr;
    }
}

// 0 means not a crystal; other numbers index kCrystalScenes, so a red crystal is colour 1.
int TokenCrystalsUI::getCrystalColour(const GameFieldTokenComponent* component) {
    if (!component || !component->mDef) {
        return 0;
    }
    static const struct {
        const char* name;
        int colour;
    } kColourOf[] = {
        {"token_component_crystal_blue", 3},   {"token_component_crystal_green", 2},
        {"token_component_crystal_orange", 7}, {"token_component_crystal_red", 1},
        {"token_component_crystal_yellow", 4}, {"token_component_crystal_purple", 5},
        {"token_component_crystal_white", 6},
    };
    for (const auto& entry : kColourOf) {
        if (component->mDef->mName == entry.name) {
            return entry.colour;
        }
    }
    return 0;
}

void TokenCrystalsUI::onMessage(GameMessage& message) {
    if (message.mType == LevelStarted) {
        mCrystals.clear();
        updateCountText();
        return;
    }
    if (message.mType != TokenComponentDestroyed) {
        return;
    }
    const GameFieldToken* token = GameMessage::toPointer<const GameFieldToken>(message.mParam0);
    const int colour = getCrystalColour(GameMessage::toPointer<const GameFieldTokenComponent>(message.mObject));
    if (!token || colour == 0) {
        return;
    }
    const Camera* camera = mGame && mGame->mField ? mGame->mField->getCamera() : nullptr;
    // The token's field position plus its offset, mapped to screen space by the camera; without a
    // camera the field coordinates are used as they are.
    KX::Vector2<float> position(token->mPosition.x + token->mOffset.x, token->mPosition.y + token->mOffset.y);
    if (camera) {
        position = camera->mTransform.transformPoint(position);
    }
    launchCrystal(colour, position);
    updateCountText();
}

void TokenCrystalsUI::launchCrystal(int colour, const KX::Vector2<float>& screenPosition) {
    FlyingCrystal crystal;
    crystal.mColour = colour;
    crystal.mPosition = screenPosition;
    mCrystals.push_back(crystal);
    // The newest crystal takes the last index, the slot nearest the bar position; each older one
    // sits one step further up.
    mCrystals.back().mTarget = getSlotPosition(mCrystals.back(), static_cast<int>(mCrystals.size()) - 1);

    const int count = static_cast<int>(mCrystals.size());
    // At 5, 10 and 15 crystals popups 1, 2 and 3 play; once count/5 reaches kPopups no popup plays
    // and no message is sent.
    if (count % 5 == 0 && count / 5 < kPopups && mPopupScenes[count / 5]) {
        if (AE::Marker* show = mPopupScenes[count / 5]->findMarker("show")) {
            show->play(true);
        }
        GameMessage reached;
        reached.mType = MultiplierReached;
        if (GameMessageDispatcher* bus = mDispatcher ? mDispatcher : GameMessageDispatcher::instance()) {
            bus->dispatch(reached);
        }
    }
    playSound("gem_out_sound");
    // The stopwatch restarts with kBarSoundDelay on each launch; update drives it with
    // playBarSound as its callback.
    mStopwatch.restart();
    mStopwatchInterval = kBarSoundDelay;
}

KX::Vector2<float> TokenCrystalsUI::getSlotPosition(const FlyingCrystal& crystal, int index) {
    const int count = static_cast<int>(mCrystals.size());
    KX::Vector2<float> scene;
    if (crystal.mColour > 0 && crystal.mColour < kColours && mCrystalScenes[crystal.mColour]) {
        scene = AE::getNodeBoundsSize(mCrystalScenes[crystal.mColour]);
    }
    KX::Vector2<float> cell;
    if (mGame && mGame->mField) {
        cell = mGame->mField->mCellSize;
    }
    // Centres the crystal's scene on the bar's x and lifts it (count - index) steps above the
    // bar's y: with 3 crystals, index 2 sits one step up and index 0 three. A missing scene or
    // field counts as zero size.
    return KX::Vector2<float>(mBarPosition.x - cell.x / 4.0f - scene.x / 2.0f,
                              mBarPosition.y - mSlotStep * static_cast<float>(count - index) - cell.y / 4.0f - scene.y);
}

void TokenCrystalsUI::update(float dt) {
    if (mBarScene) {
        mBarScene->update(dt);
    }
    for (int i = 1; i < kPopups; ++i) {
        if (mPopupScenes[i]) {
            mPopupScenes[i]->update(dt);
        }
    }
    // Slots shrink once crystals outnumber mBarCapacity so the stack stays within mBarHeight: a
    // 400-high bar of capacity 20 gives 20 per slot, and 40 crystals give 10.
    const float full = mBarHeight / static_cast<float>(mBarCapacity);
    mSlotStep = mCrystals.empty() ? full : std::min(full, mBarHeight / static_cast<float>(mCrystals.size()));

    gStepAccumulator += dt;
    // Targets are recomputed every step because the slot step and count change; each step closes
    // 10% of the gap across and 20% vertically.
    while (gStepAccumulator >= kStep) {
        gStepAccumulator -= kStep;
        for (size_t i = 0; i < mCrystals.size(); ++i) {
            FlyingCrystal& crystal = mCrystals[i];
            crystal.mTarget = getSlotPosition(crystal, static_cast<int>(i));
            crystal.mPosition.x += (crystal.mTarget.x - crystal.mPosition.x) * 0.1f;
            crystal.mPosition.y += (crystal.mTarget.y - crystal.mPosition.y) * 0.2f;
        }
    }
    KX::WTimer::update(mStopwatch, mStopwatchInterval, &mStopwatchCallback);
}

void TokenCrystalsUI::playBarSound() { playSound("gem_bar_sound"); }

void TokenCrystalsUI::render() {
    // Crystals of one colour share one scene, moved by a translation before each draw; the bar and
    // then the popups are drawn over them.
    for (const FlyingCrystal& crystal : mCrystals) {
        AE::ISceneNode* scene =
            crystal.mColour > 0 && crystal.mColour < kColours ? mCrystalScenes[crystal.mColour] : nullptr;
        if (!scene) {
            continue;
        }
        scene->updateWithWorldMatrix(0.0f, KX::Matrix3::translation(crystal.mPosition.x, crystal.mPosition.y));
        AE::renderScene(scene);
    }
    if (mBarScene) {
        AE::renderScene(mBarScene);
    }
    for (int i = 1; i < kPopups; ++i) {
        if (mPopupScenes[i]) {
            AE::renderScene(mPopupScenes[i]);
        }
    }
}

void TokenCrystalsUI::updateCountText() {
    if (!mCountText) {
        return;
    }
    // Shows how many crystals have launched since the level began, as a plain number with locale
    // handling turned off.
    mCountText->mText = std::to_wstring(mCrystals.size());
    mCountText->mLocaleEnable = false;
    mCountText->refreshText();
}

} // namespace M3
