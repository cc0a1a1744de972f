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

private:
    Camera* mCamera = nullptr;
    LevelSelectionMenu* mLevelSelectionMenu = nullptr;
    std::string mSelectedLevel;
    MapInterface* mMapInterface = nullptr;
    bool mLandscape = true;
};

} // namespace M3
