// The level's background: the scene file the level names, loaded at each
// level load and drawn in four groups of layers at fixed points of the
// level's draw pass, through the field camera.
#pragma once

#include <string>

namespace M3 {

class BackgroundScene;
class Match3GameBase;
class TileScene;

class LevelBackground {
public:
    explicit LevelBackground(Match3GameBase* owner) : mOwner(owner) {}
    ~LevelBackground();
    LevelBackground(const LevelBackground&) = delete;
    LevelBackground& operator=(const LevelBackground&) = delete;

    // Replaces the scene by a new one read from mFileName.
    void loadScene();
    void update(float dt);
    void drawLayers0To2();
    void drawLayers3To5();
    void drawLayers6To7();
    void drawLayers8To9();
    // The render camera follows the field camera while layers are drawn.
    void beginWorldPass();
    void endWorldPass();

    Match3GameBase* mOwner;
    TileScene* mTileScene = nullptr;
    BackgroundScene* mScene = nullptr;
    std::string mFileName;

private:
    void drawLayers(int first, int last);
};

} // namespace M3
