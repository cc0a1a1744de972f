/*
 * Holds one background scene at a time, rebuilt by loadScene on the field's camera and cell size.
 * Update advances its tile and decoration scenes; each draw group runs its layers between
 * beginWorldPass and endWorldPass, so the render camera follows the field camera only while they
 * draw.
 */
#include "game/core/level_background.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/match3_game_base.h"
#include "game/core/background_scene.h"
#include "game/core/decorations_scene.h"
#include "game/core/tile_scene.h"
#include "render_system_dx8.h"

namespace M3 {

LevelBackground::~LevelBackground() { delete mScene; }

void LevelBackground::loadScene() {
    delete mScene;
    mScene = nullptr;
    // mTileScene points into the scene just deleted, so it is cleared with it.
    mTileScene = nullptr;
    GameField* field = mOwner ? mOwner->mField : nullptr;
    // Built even without an owner or field; the camera is then null and the cell size a zero
    // vector.
    mScene = new BackgroundScene(field);
    mTileScene = mScene->mTileScene;
    const Camera* camera = field ? field->getCamera() : nullptr;
    mScene->mTileScene->setCamera(camera);
    mScene->mDecorationScene->setCamera(camera);
    // A level whose file is missing or broken still plays, on the default
    // colour and without pictures.
    mScene->load(mFileName.c_str());
    const KX::Vector2<float> cellSize = field ? field->mCellSize : KX::Vector2<float>();
    mScene->mTileScene->buildSpatialGrid(cellSize);
    mScene->mDecorationScene->buildSpatialGrid(cellSize);
    mScene->mDecorationScene->startPrototypes();
}

void LevelBackground::update(float dt) {
    if (!mScene) {
        return;
    }
    mScene->mTileScene->update(dt);
    mScene->mDecorationScene->update(dt);
}

void LevelBackground::beginWorldPass() {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    const GameField* field = mOwner ? mOwner->mField : nullptr;
    const Camera* camera = field ? field->getCamera() : nullptr;
    if (!render || !camera) {
        return;
    }
    KX::CameraState state;
    // Puts the camera centre at the screen centre: on an 800-wide screen with centre x 100, the x
    // offset is 300.
    state.position = KX::Vector2<float>(camera->screenWidth() * 0.5f - camera->mCentre.x,
                                        camera->screenHeight() * 0.5f - camera->mCentre.y);
    // The field rotation is in radians; the render camera takes degrees, turned the other way.
    state.angle = -camera->mRotation * 57.29578f;
    state.scale = camera->mScale;
    render->setCamera(state);
}

void LevelBackground::endWorldPass() {
    if (KX::RenderSystem* render = KX::RenderSystem::instance()) {
        render->setCamera(KX::CameraState());
    }
}

void LevelBackground::drawLayers(int first, int last) {
    if (!mScene) {
        return;
    }
    beginWorldPass();
    // Inclusive range; within each layer tiles draw before decorations, so a layer's decorations
    // are drawn over its tiles.
    for (int layer = first; layer <= last; ++layer) {
        mScene->mTileScene->drawLayer(layer);
        mScene->mDecorationScene->drawLayer(layer);
    }
    endWorldPass();
}

void LevelBackground::drawLayers0To2() { drawLayers(0, 2); }
void LevelBackground::drawLayers3To5() { drawLayers(3, 5); }
void LevelBackground::drawLayers6To7() { drawLayers(6, 7); }
void LevelBackground::drawLayers8To9() { drawLayers(8, 9); }

} // namespace M3
