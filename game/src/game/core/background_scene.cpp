/*
 * Holds a level's tile scene, decoration scene and background colour, and writes and reads them as
 * one save-game record through the shared fields template. The file loader clears both scenes,
 * opens the config and reads its "sceneSerializer" element, which SceneSerializer hands back to
 * this object's load as its "scene" object.
 */
#include "game/core/background_scene.h"

#include "game/core/decorations_scene.h"
#include "game/core/tile_scene.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int BackgroundScene::SceneSerializer::save(SaveGameOutputSerializer& out) { return out.saveObject("scene", mScene); }

int BackgroundScene::SceneSerializer::load(SaveGameInputSerializer& in) { return in.loadObject("scene", mScene); }

BackgroundScene::BackgroundScene(GameField* owner)
    : mOwner(owner), mDecorationScene(new DecorationsScene()), mTileScene(new TileScene(owner)) {}

BackgroundScene::~BackgroundScene() {
    delete mDecorationScene;
    delete mTileScene;
}

// A null scene pointer is skipped, so the colour is always the last field handled.
template <class Io> int BackgroundScene::fields(Io& io) {
    if (mTileScene) {
        io.field("mTileScene", *mTileScene);
    }
    if (mDecorationScene) {
        io.field("mDecorationScene", *mDecorationScene);
    }
    return io.field("mBackgroundColor", mBackgroundColor);
}

int BackgroundScene::save(SaveGameOutputSerializer& out) { return fields(out); }

// A scene missing is made first, so that the reader fills both.
int BackgroundScene::load(SaveGameInputSerializer& in) {
    if (!mTileScene) {
        mTileScene = new TileScene(mOwner);
    }
    if (!mDecorationScene) {
        mDecorationScene = new DecorationsScene();
    }
    return fields(in);
}

// Both scenes are emptied before any check, so a failed load leaves them empty instead of holding
// the previous level.
bool BackgroundScene::load(const char* resourceName) {
    if (mTileScene) {
        mTileScene->clear();
    }
    if (mDecorationScene) {
        mDecorationScene->clear();
    }
    // A level without a background names no file: nothing to complain about.
    if (!resourceName || !*resourceName) {
        return false;
    }
    SaveGameInputSerializer in;
    // A non-zero status from loadConfig counts as failure.
    if (in.loadConfig(resourceName) != 0) {
        return false;
    }
    SceneSerializer serializer(*this);
    in.loadObject("sceneSerializer", serializer);
    return true;
}

} // namespace M3
