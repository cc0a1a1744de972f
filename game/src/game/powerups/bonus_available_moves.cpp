/*
 * Available-moves bonus. On Throw it switches the move-hint display to show every move, for a time
 * set by the profile's upgrade level. It also places an optional scene at the bonus cell, which
 * follows the board camera and plays its destruction marker.
 */
#include "game/powerups/bonus_available_moves.h"

#include "game/core/available_moves_visualizer.h"
#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/profile_gameplay_params.h"
#include "scene/marker.h"
#include "scene/scene_node.h"

namespace M3 {

BonusAvailableMoves::BonusAvailableMoves(const BonusAvailableMoves& other) : IBonus(other) {
    // Each copy clones the scene, so it owns the one its destructor deletes.
    mScene = other.mScene ? other.mScene->clone(nullptr) : nullptr;
}

BonusAvailableMoves::~BonusAvailableMoves() { delete mScene; }

float BonusAvailableMoves::hintTime(int level) {
    static const float kTimes[] = {0.0f, 3.0f, 6.0f, 9.0f, 12.0f};
    // Level 2, for example, gives 6 seconds; levels out of range are clamped first.
    return kTimes[clampLevel(level)];
}

void BonusAvailableMoves::init() {
    IBonus::init();
    delete mScene;
    // The bonus has no scene of its own in this game; one given later under
    // this (empty) name would show at the bonus's cell.
    mScene = loadBoardScene(std::string());
}

void BonusAvailableMoves::update(float dt) {
    IBonus::update(dt);
    if (!mScene) {
        return;
    }
    const GameField* board = field();
    const KX::Matrix3 camera = board && board->getCamera() ? board->getCamera()->mTransform : KX::Matrix3();
    // The scene's matrix moves it to the bonus centre and then through the board camera.
    mScene->updateWithWorldMatrix(dt, KX::Matrix3::translation(mCentre.x, mCentre.y) * camera);
}

void BonusAvailableMoves::render() {
    if (mScene) {
        AE::renderScene(mScene);
    }
}

void BonusAvailableMoves::onThrow() {
    if (mScene) {
        if (AE::Marker* marker = mScene->getMarker("destruction")) {
            marker->play(true);
        }
    }
    AvailableMovesVisualizer* hints = mGame ? mGame->mMoveHints : nullptr;
    // A second bonus while every move is shown leaves the show as it is.
    if (!hints || hints->getCurrent() == AvailableMovesVisualizer::PhaseShowAll) {
        return;
    }
    const ProfileGameplayParams* params = currentParams();
    const float time = hintTime(params ? params->mEntitiesUpgrades.mBonusAvailableMoves : 0);
    // The show-all duration and that state's own duration are both set before switching, so the
    // new phase runs for the upgraded time.
    hints->mShowAllDuration = time;
    hints->mStates[AvailableMovesVisualizer::PhaseShowAll].mDuration = time;
    hints->setState(AvailableMovesVisualizer::PhaseShowAll);
}

void BonusAvailableMoves::stop() {
    reset();
    if (mScene) {
        mScene->setTime(0.0f, true);
        mScene->stopMarkers(false, true);
        mScene->stop(true);
    }
}

} // namespace M3
