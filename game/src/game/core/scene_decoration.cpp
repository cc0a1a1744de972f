/*
 * Loads a decoration's scene from its file, centres its pivot and records its picture size, then
 * plays, advances and draws it at the decoration's position, angle and scale.
 */
#include "game/core/scene_decoration.h"

#include "game/core/board_scene_loader.h"
#include "game/core/scene_prototype_size.h"
#include "scene/scene_node.h"

namespace M3 {

SceneDecoration::~SceneDecoration() { delete mScene; }

void SceneDecoration::init(const std::string& fileName, const std::string& name) {
    mFilename = fileName;
    mName = name;
    // A repeated init deletes the old scene; width and height stay 0 when the load fails, and
    // every other method then does nothing.
    delete mScene;
    mScene = loadBoardScene(fileName);
    mWidth = 0.0f;
    mHeight = 0.0f;
    if (!mScene) {
        return;
    }
    const KX::Vector2<float> size = centreScenePicture(mScene);
    mWidth = size.x;
    mHeight = size.y;
}

void SceneDecoration::draw() {
    if (!mScene) {
        return;
    }
    mScene->setWorldPosition(mPosition);
    mScene->setRotation(mAngle);
    mScene->setScaleX(mScale.x);
    mScene->setScaleY(mScale.y);
    AE::renderScene(mScene);
}

void SceneDecoration::update(float dt) {
    if (mScene) {
        mScene->update(dt);
    }
}

void SceneDecoration::start() {
    if (mScene) {
        mScene->play(true);
    }
}

void SceneDecoration::stop() {
    if (mScene) {
        mScene->stop(true);
    }
}

} // namespace M3
