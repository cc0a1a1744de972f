/*
 * Loads a tile's scene from a board scene file, centres the scene's pivot on its picture and takes
 * the picture's size as the tile size. update advances the scene by real time only while mUpdated
 * is zero, and the first update sets it to one. Each draw re-poses the one shared scene with the
 * pose and colour last set on the prototype, settles it at time zero and renders it.
 */
#include "game/core/scene_tile_prototype.h"

#include "game/core/board_scene_loader.h"
#include "game/core/scene_prototype_size.h"
#include "log_system.h"
#include "scene/scene_node.h"

namespace M3 {

SceneTilePrototype::~SceneTilePrototype() {
    if (mOwnsResource) {
        delete mScene;
    }
}

void SceneTilePrototype::loadScene() {
    // The old scene is freed only when this prototype owns it. A failed load leaves mScene null,
    // and computeSize, draw and update all skip a null scene.
    if (mOwnsResource) {
        delete mScene;
    }
    mScene = loadBoardScene(mFilename);
    if (!mScene) {
        KX::writeLog("TILE SCENE: Can't load scene %s", mFilename.c_str());
    }
    mOwnsResource = 1;
    computeSize();
}

void SceneTilePrototype::reload() { loadScene(); }

void SceneTilePrototype::init(const std::string& fileName, const std::string& name) {
    mFilename = fileName;
    mName = name;
    loadScene();
}

void SceneTilePrototype::computeSize() {
    if (!mScene) {
        return;
    }
    const KX::Vector2<float> size = centreScenePicture(mScene);
    mWidth = size.x;
    mHeight = size.y;
}

void SceneTilePrototype::draw() {
    if (!mScene) {
        return;
    }
    mScene->setWorldPosition(mPosition);
    mScene->setScaleX(mScale.x);
    mScene->setScaleY(mScale.y);
    mScene->setRotation(mAngle);
    mScene->mColor = mColor;
    // Without a parent the world colour is the tile colour alone; with one it is tinted by the
    // parent's world colour.
    mScene->mWorldColor = mScene->mParent ? mColor * mScene->mParent->mWorldColor : mColor;
    // A zero step applies the new pose without moving the animation on.
    mScene->update(0.0f);
    AE::renderScene(mScene);
}

void SceneTilePrototype::update(float dt) {
    if (mScene && !mUpdated) {
        mScene->update(dt);
        mUpdated = 1;
    }
}

} // namespace M3
