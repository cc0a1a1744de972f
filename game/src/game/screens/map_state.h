// The map of levels: the scrolling map of the current room, where the player
// picks the next level, and the windows over it.
#pragma once

#include "game/shell/app_state.h"

#include "singleton.h"

#include <string>

namespace M3 {

class Camera;
class LevelSelectionMenu;
class MapInterface;
class MessageWnd;
class SceneAligment;

class MapState : public IAppState, public KX::Singleton<MapState> {
public:
    MapState();
    ~MapState() override;

    const char* getName() const override { return "MapState"; }
    void update(float dt) override;
    void render() override;
    void load() override;
    void unload() override;
    void onInput(AppInputEvent& event) override;

    const std::string& getSelectedLevel() const { return mSelectedLevel; }
    void setSelectedLevel(const std::string& name) { mSelectedLevel = name; }
    LevelSelectionMenu* getLevelSelectionMenu() const { return mLevelSelectionMenu; }
    MapInterface* getMapInterface() const { return mMapInterface; }
    SceneAligment* getSceneAligment() const { return mSceneAligment; }
    MessageWnd* getMessageWnd() const { return mMessageWnd; }
    MessageWnd* getGameCompleteWnd() const { return mGameCompleteWnd; }
    // Announces the end of the game over the map (its layout holds the text).
    void showGameComplete();

private:
    void showNotice();

    Camera* mCamera = nullptr;
    LevelSelectionMenu* mLevelSelectionMenu = nullptr;
    std::string mSelectedLevel;
    MapInterface* mMapInterface = nullptr;
    SceneAligment* mSceneAligment = nullptr;
    bool mLandscape = true;
    // Drawn by the map over everything else; the first tells what happened
    // to the player's saves.
    MessageWnd* mMessageWnd = nullptr;
    MessageWnd* mGameCompleteWnd = nullptr;
};

} // namespace M3
