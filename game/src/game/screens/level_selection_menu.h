// The scrolling map of one room inside the map state: the room's scene, its
// level objects and their unlock state from the current profile, clicks on
// levels, room buttons and triggers, and the unlocks after a won level.
#pragma once

#include "game/screens/map_temple.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class EntityUnlockWnd;
class MapLevel;
class MapPlayerIcon;
class MapScroller;
class MapScrollButton;
class MapState;
class StartLevelUI;
struct AppInputEvent;
struct ProfileGameplayParams;

class LevelSelectionMenu {
public:
    struct Room {
        std::string mName;
        int mMaxOffset = 0;
        int mStartOffsetInPixels = 0;
    };

    static constexpr int kTempleCount = 14;
    static const char* const kTempleNames[kTempleCount];
    // The unlock flag each temple stands for, in the order a won level picks one.
    static const int kTempleFlags[kTempleCount];

    explicit LevelSelectionMenu(MapState* owner);
    virtual ~LevelSelectionMenu();
    LevelSelectionMenu(const LevelSelectionMenu&) = delete;
    LevelSelectionMenu& operator=(const LevelSelectionMenu&) = delete;

    virtual void load();
    virtual void refresh();
    virtual const char* getClassName() const { return "LevelSelectionMenu"; }

    void update(float dt);
    void render();
    int onInput(AppInputEvent& event);
    void onLevelClicked(const std::string& name);
    // Replaces the room: the map scene, its level objects and the scroller.
    // A room button runs it on a job (see update).
    void loadRoom(const std::string& sceneName);
    // Whether a room is being loaded on a job.
    bool isLoadingRoom() const { return mRoomJobRunning.load(std::memory_order_acquire); }
    // Whether the map is on its way to another room: asked for, waiting to
    // bring the player into a room a win opened, or loading.
    bool isChangingRoom() const { return !mRequestedRoom.empty() || !mRoomToOpen.empty() || isLoadingRoom(); }
    void onLevelWon(const std::string& name);
    void applyUnlocks(const unsigned char* flags);
    void restrictClicksToLevel(const std::string& name);
    // Gives every map object its enabled flag back.
    void allowClicksOnAllLevels();
    // Centre of the level's "unlocked" node; (0, 0) when the level or the
    // node is missing.
    KX::Vector2<float> getLevelIconCentre(const std::string& name) const;

    // Reads the map configuration; a missing or broken file gives no rooms.
    static std::vector<Room> readRooms(const char* bytes, size_t size);
    // C-style integer with automatic base ("0x" for hexadecimal).
    static int parseInt(const char* text);

    MapLevel* findLevel(const std::string& name) const;
    MapLevel* findLevelByIndex(int index) const;
    // The scene of the listed room that holds the level of this index; the
    // first room's scene when no listed room does.
    std::string roomSceneFor(int lastUnlockedLevel) const;
    const std::vector<MapLevel*>& getLevels() const { return mLevels; }
    AE::ISceneNode* getMapScene() const { return mMapScene; }
    StartLevelUI* getStartLevelUI() const { return mStartLevelUI; }
    EntityUnlockWnd* getEntityUnlockWnd() const { return mEntityUnlockWnd; }
    const std::vector<Room>& getRooms() const { return mRooms; }
    MapScroller* getScroller() const { return mScroller; }
    MapPlayerIcon* getPlayerIcon() const { return mPlayerIcon; }
    MapScrollButton* getScrollButton(bool right) const { return right ? mRightButton : mLeftButton; }
    const MapTemple& getTemple(int index) const { return mTemples[index]; }
    // The temple an unlock flag stands for (-1 for a flag without one).
    static int templeForFlag(int flag);
    // Whether the profile already has the upgrade a temple stands for.
    static bool templeOwned(int temple, const ProfileGameplayParams& params);
    int getRoom() const { return mRoom; }
    // The temple a won level's flags picked last (-1 none).
    int getLastAnimatedTemple() const { return mLastAnimatedTemple; }

    // Scene names the menu loads; tests swap in their own.
    std::string mMapSceneName = "map_background_scene_xml";
    std::string mIconTemplateName = "tutorial_level_icon_xml";
    std::string mPlayerIconName = "playerIcon_xml";

private:
    void buildRoom();
    void createLevels();
    void applyUnlockState();
    void setupScroller();
    void createTemples();
    void placePlayerIcon();
    void updateScrollButtons();
    bool clickLevel(float x, float y);
    bool clickRoomButton(float x, float y);
    void startRoomJob();
    void runRoomJob();
    bool clickTrigger(float x, float y);
    // Asks for the room a won level opened, once no window or temple
    // animation of the win is still showing.
    void openWonRoom();
    // The first level of a room the player was brought into plays its
    // unlock and is put in view.
    void showOpenedLevel();
    void unlockLevel(MapLevel* level);
    void saveProfile();
    // Whether the map configuration lists the room numbered after this one.
    bool hasRoomAfterCurrent() const;
    ProfileGameplayParams* params() const;

    MapState* mOwner = nullptr;
    AE::ISceneNode* mMapScene = nullptr;
    bool mLandscape = true;
    MapScroller* mScroller = nullptr;
    MapScrollButton* mRightButton = nullptr;
    MapScrollButton* mLeftButton = nullptr;
    StartLevelUI* mStartLevelUI = nullptr;
    EntityUnlockWnd* mEntityUnlockWnd = nullptr;
    std::vector<MapLevel*> mLevels;
    int mRoom = 1;
    std::vector<Room> mRooms;
    MapPlayerIcon* mPlayerIcon = nullptr;
    std::map<std::string, AE::ISceneNode*> mIconTemplates;
    MapTemple mTemples[kTempleCount];
    int mLastAnimatedTemple = -1;
    // The last frame's time, for the arrows' scroll step.
    float mLastFrameTime = 0.0f;
    // The room a room button asked for in this frame; its job starts when the
    // frame's update is done with the current scene.
    std::string mRequestedRoom;
    // The scene the room job loads, and whether it still runs (the job
    // thread clears it when done).
    std::string mRoomJobScene;
    std::atomic<bool> mRoomJobRunning{false};
    // The scene of the room the last won level opened, until the player is
    // brought there; and whether the room being loaded is that one.
    std::string mRoomToOpen;
    bool mShowOpenedLevel = false;
};

} // namespace M3
