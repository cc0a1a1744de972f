/*
 * Runs the level map. The constructor reads room records (name, start offset, maximum offset) from
 * an XML config once, and one room scene is loaded at a time. MapLevel objects, temple states, a
 * scroller, two scroll arrows, a player icon and the start-level window are built around that
 * scene. load does the first build, and refresh resets the scene's visuals, applies profile
 * unlocks and handles queued level wins. update drives everything each frame and, when a room is
 * requested, rebuilds the map through loadRoom on a job thread. Winning the frontier level either
 * unlocks the next index or opens the next room, then announces what the win unlocked.
 */
#include "game/screens/level_selection_menu.h"

#include "game/level/camera_view_offset.h"
#include "game/level/scene_aligment.h"
#include "game/screens/entity_unlock_wnd.h"

#include "game/screens/map_interface.h"
#include "game/screens/map_level.h"
#include "game/screens/map_player_icon.h"
#include "game/screens/map_scroll_button.h"
#include "game/screens/map_scroller.h"
#include "game/screens/map_state.h"
#include "game/screens/start_level_ui.h"
#include "game/screens/tutorial.h"
#include "game/shell/app_input_event.h"
#include "game/shell/map_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/unlock_elements_manager.h"

#include "file.h"
#include "file_system.h"
#include "function.h"
#include "input_manager.h"
#include "mouse_device.h"
#include "job_manager.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "screen_fit.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "sound_system/sound_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_widget.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

namespace M3 {

namespace {

const char* const kMapConfig = "super_mega_fucking_map_config_xml";
// Plays the named marker only when both the node and the marker exist; a missing one is skipped
// without effect.
void playMarker(AE::ISceneNode* node, const char* name) {
    if (node) {
        if (AE::Marker* marker = node->getMarker(name)) {
            marker->play(true);
        }
    }
}

// Inclusive on all four edges. A box of size (100, 50) at (10, 20) accepts x from 10 to 110 and y
// from 20 to 70.
bool insideBox(float x, float y, const KX::Vector2<float>& position, const KX::Vector2<float>& size) {
    return x >= position.x && x <= position.x + size.x && y >= position.y && y <= position.y + size.y;
}

// Falls back to getNodeBoundsSize when the declared size has a zero or negative side, so such a
// node still gets a hit area.
KX::Vector2<float> nodeSize(AE::ISceneNode* node) {
    KX::Vector2<float> size = node->getSize();
    if (size.x <= 0.0f || size.y <= 0.0f) {
        size = AE::getNodeBoundsSize(node);
    }
    return size;
}

// The mouse in virtual-screen pixels; far off screen without a mouse.
KX::Vector2<float> currentCursor() {
    KX::InputManager* input = KX::InputManager::instance();
    if (!input || !input->getMouse()) {
        // A point no on-screen arrow can contain, so hover tests fail without a mouse.
        return KX::Vector2<float>(-1.0e6f, -1.0e6f);
    }
    int x = 0;
    int y = 0;
    KX::windowToVirtual(input->getMouse()->getX(), input->getMouse()->getY(), x, y);
    return KX::Vector2<float>(float(x), float(y));
}

// A missing render system counts as landscape. Because the comparison is strict, a square virtual
// screen counts as portrait.
bool landscapeScreen() {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    return !render || render->getVirtualWidth() > render->getVirtualHeight();
}

// The virtual resolution and how much of its width the window cuts off on
// the left, in virtual pixels (negative when cut off, 0 with bars beside it).
void screenLayout(float& width, float& height, float& fitOffset) {
    // 1024x768 with no offset is kept when the screen view has a zero or negative side.
    width = 1024.0f;
    height = 768.0f;
    fitOffset = 0.0f;
    const ScreenView screen = currentScreenView();
    if (screen.width <= 0.0f || screen.height <= 0.0f) {
        return;
    }
    width = screen.width;
    height = screen.height;
    fitOffset = visibleOffset(screen).x;
}

} // namespace

// Temple node names in the map's order, paired by position with kTempleFlags: entry i is the scene
// child for unlock flag kTempleFlags[i].
const char* const LevelSelectionMenu::kTempleNames[kTempleCount] = {
    "red_temple",   "dinamite_temple", "green_temple", "coins_temple", "blue_totem",   "moves_temple",
    "yellow_totem", "lightning_temple", "orange_temple", "time_tempe", "purple_totem", "color_temple",
    "white_temple", "gold_templete"};
// Unlock-flag index for each temple. Each value from 0 to 13 appears once, so templeForFlag maps
// back uniquely. For example, temple 1 uses flag 7, which templeOwned reads as the dynamite bonus.
const int LevelSelectionMenu::kTempleFlags[kTempleCount] = {0, 7, 1, 8, 2, 9, 4, 10, 3, 11, 5, 12, 6, 13};

// Linear inverse of kTempleFlags: flag 7 gives 1, flag 13 gives 13, and a flag not in the table
// gives -1.
int LevelSelectionMenu::templeForFlag(int flag) {
    for (int i = 0; i < kTempleCount; ++i) {
        if (kTempleFlags[i] == flag) {
            return i;
        }
    }
    return -1;
}

// An out-of-range temple is never owned. Otherwise ownership follows the profile field its flag
// selects, and flag 13 depends on game completion rather than an upgrade count.
bool LevelSelectionMenu::templeOwned(int temple, const ProfileGameplayParams& params) {
    if (temple < 0 || temple >= kTempleCount) {
        return false;
    }
    const ProfileGameplayParams::EntitiesUpgrades& u = params.mEntitiesUpgrades;
    switch (kTempleFlags[temple]) {
    case 0: return u.mTotemRed > 0;
    case 1: return u.mTotemGreen > 0;
    case 2: return u.mTotemBlue > 0;
    case 3: return u.mTotemOrange > 0;
    case 4: return u.mTotemYellow > 0;
    case 5: return u.mTotemPurple > 0;
    case 6: return u.mTotemWhite > 0;
    case 7: return u.mBonusDynamite > 0;
    case 8: return u.mBonusCoins > 0;
    case 9: return u.mBonusAvailableMoves > 0;
    case 10: return u.mBonusLightning > 0;
    case 11: return u.mBonusTime > 0;
    case 12: return u.mBonusColorBomb > 0;
    case 13: return params.mGameCompleted;
    default: return false;
    }
}

// Base 0 lets strtol read decimal, 0x hex or leading-0 octal, so "010" gives 8. Null or text with
// no digits gives 0.
int LevelSelectionMenu::parseInt(const char* text) {
    if (!text) {
        return 0;
    }
    // A long holds 64 bits here: out-of-range values stop at the 32-bit ends.
    const long value = std::strtol(text, nullptr, 0);
    return int(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reads each root/rooms/room element in document order. A missing maxOffset or startOffsetInPixels
// child yields an empty value, which parseInt turns into 0. A null buffer or one that fails to
// parse yields no rooms.
std::vector<LevelSelectionMenu::Room> LevelSelectionMenu::readRooms(const char* bytes, size_t size) {
    std::vector<Room> rooms;
    pugi::xml_document document;
    if (!bytes || !document.load_buffer(bytes, size)) {
        return rooms;
    }
    for (pugi::xml_node room : document.child("root").child("rooms").children("room")) {
        Room record;
        record.mName = room.attribute("name").value();
        record.mMaxOffset = parseInt(room.child("maxOffset").attribute("value").value());
        record.mStartOffsetInPixels = parseInt(room.child("startOffsetInPixels").attribute("value").value());
        rooms.push_back(record);
    }
    return rooms;
}

// Only the config is read here. A missing file, an empty one or one over 1 MiB leaves mRooms
// empty, so every room lookup falls back to its default.
LevelSelectionMenu::LevelSelectionMenu(MapState* owner) : mOwner(owner) {
    KX::FileSystem* files = KX::FileSystem::instance();
    std::unique_ptr<KX::File> file(files ? files->openFile("default", kMapConfig) : nullptr);
    if (!file) {
        return;
    }
    const int size = file->size();
    if (size <= 0 || size > (1 << 20)) {
        return;
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    int read = 0;
    // read may return fewer bytes than asked, so it loops. A zero or negative return stops early,
    // and only the bytes read so far are parsed.
    while (read < size) {
        const int n = file->read(bytes.data() + read, size - read);
        if (n <= 0) {
            break;
        }
        read += n;
    }
    mRooms = readRooms(bytes.data(), size_t(read));
}

LevelSelectionMenu::~LevelSelectionMenu() {
    // A room job still building the next room writes into this menu.
    while (isLoadingRoom()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The menu owns the levels, icon templates, widgets and the map scene; each pointer is nulled
    // after deletion.
    for (MapLevel* level : mLevels) {
        delete level;
    }
    mLevels.clear();
    for (auto& entry : mIconTemplates) {
        delete entry.second;
    }
    mIconTemplates.clear();
    delete mScroller;
    mScroller = nullptr;
    delete mStartLevelUI;
    mStartLevelUI = nullptr;
    delete mPlayerIcon;
    mPlayerIcon = nullptr;
    delete mRightButton;
    mRightButton = nullptr;
    delete mLeftButton;
    mLeftButton = nullptr;
    delete mEntityUnlockWnd;
    mEntityUnlockWnd = nullptr;
    delete mMapScene;
    mMapScene = nullptr;
}

// Null when there is no profile system or no current profile; every caller skips its profile work
// in that case.
ProfileGameplayParams* LevelSelectionMenu::params() const {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    return profile ? &profile->mGamePlayParams : nullptr;
}

// Writes both the profile list and the current profile's data.
void LevelSelectionMenu::saveProfile() {
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        profiles->saveProfilesList();
        profiles->saveProfileData(profiles->mCurrentProfileID);
    }
}

MapLevel* LevelSelectionMenu::findLevel(const std::string& name) const {
    for (MapLevel* level : mLevels) {
        if (level->mName == name) {
            return level;
        }
    }
    return nullptr;
}

MapLevel* LevelSelectionMenu::findLevelByIndex(int index) const {
    // Sub-levels carry no index of their own.
    for (MapLevel* level : mLevels) {
        if (!level->mSubLevel && level->getIndex() == index) {
            return level;
        }
    }
    return nullptr;
}

// Integer division maps the frontier to a room. With N = kLevelsPerRoom, level L wants room L / N
// + 1, so levels 0 to N-1 stay in room 1. Room 1, and any room missing from the config, use
// mMapSceneName.
std::string LevelSelectionMenu::roomSceneFor(int lastUnlockedLevel) const {
    const int wanted = lastUnlockedLevel / MapLevel::kLevelsPerRoom + 1;
    if (wanted > 1) {
        for (const Room& room : mRooms) {
            if (MapLevel::roomNumber(room.mName) == wanted) {
                return room.mName;
            }
        }
    }
    return mMapSceneName;
}

// Ordering matters here. The scroller is made before the arrows that take it, and the levels exist
// before the scroller jumps to the frontier level. Widgets that already exist are kept on a
// repeated call.
void LevelSelectionMenu::load() {
    if (!mMapScene) {
        const ProfileGameplayParams* p = params();
        mMapScene = AE::loadScene(roomSceneFor(p ? p->mLastUnlockedLevel : 0));
    }
    if (mMapScene) {
        // max(1, ...) keeps the room number at least 1 whatever roomNumber returns for the scene
        // name.
        mRoom = std::max(1, MapLevel::roomNumber(mMapScene->mName));
    }
    // The level icon template is loaded once and cached under its key, then reused for every room.
    if (!mIconTemplates.count("SimpleMapLevel")) {
        mIconTemplates["SimpleMapLevel"] = AE::loadScene(mIconTemplateName);
    }
    setupScroller();
    if (!mStartLevelUI) {
        mStartLevelUI = new StartLevelUI;
    }
    if (!mEntityUnlockWnd) {
        mEntityUnlockWnd = new EntityUnlockWnd;
    }
    buildRoom();
    if (mPlayerIcon) {
        mPlayerIcon->reset(mMapScene);
    } else {
        mPlayerIcon = new MapPlayerIcon(mMapScene, mPlayerIconName);
    }
    if (!mRightButton) {
        mRightButton = new MapScrollButton(mScroller, true);
    }
    if (!mLeftButton) {
        mLeftButton = new MapScrollButton(mScroller, false);
    }
    createTemples();
    if (Tutorial* tutorial = Tutorial::instance()) {
        // These are the lessons this file starts or finishes: 1001 on the first visit, 1007 with
        // the keys, and 1001 or 1017 on a level click.
        tutorial->prepareLessons({1007, 1001, 1017});
    }
    refresh();
    if (ProfileGameplayParams* p = params()) {
        if (MapLevel* level = findLevelByIndex(p->mLastUnlockedLevel)) {
            mScroller->jumpToLevel(level->mName);
        }
    }
    mScroller->checkRange();
    mScroller->placeLayers();
}

// Rebinds every temple to the current scene's named node. With no scene, or a node missing from
// it, the temple gets a null node.
void LevelSelectionMenu::createTemples() {
    for (int i = 0; i < kTempleCount; ++i) {
        mTemples[i] = MapTemple(mMapScene ? mMapScene->findChild(kTempleNames[i]) : nullptr);
        mTemples[i].showState();
    }
}

// Replaces the scroller on every call, so anything holding the old one must be repointed, as the
// arrows are below. The span is maxOffset minus the start: start 200 and max 1500 give 1300. A
// room absent from the config gets 0 and 0.
void LevelSelectionMenu::setupScroller() {
    delete mScroller;
    mScroller = new MapScroller(mMapScene);
    const std::string root = mMapScene ? mMapScene->mName : std::string();
    int startOffset = 0;
    int maxOffset = 0;
    for (const Room& room : mRooms) {
        if (room.mName == root) {
            startOffset = room.mStartOffsetInPixels;
            maxOffset = room.mMaxOffset;
            break;
        }
    }
    mScroller->configure(startOffset, float(maxOffset - startOffset));
    // The arrows keep their scroller across rooms.
    for (MapScrollButton* button : {mRightButton, mLeftButton}) {
        if (button) {
            button->setScroller(mScroller);
        }
    }
}

// Does nothing without a scene. Otherwise it creates the levels, attaches the cached icon with the
// profile (which may be null), then applies the unlock state. operator[] inserts a null entry if
// the template was never loaded.
void LevelSelectionMenu::buildRoom() {
    if (!mMapScene) {
        return;
    }
    createLevels();
    const ProfileGameplayParams* p = params();
    AE::ISceneNode* icon = mIconTemplates["SimpleMapLevel"];
    for (MapLevel* level : mLevels) {
        level->attachIcon(icon, p);
    }
    applyUnlockState();
}

// Requires mMapScene. Positions count null children too, so they follow the scene's child order.
// Each child of a level becomes a sub-level with position -1, and when there are several, only the
// last one stays linked.
void LevelSelectionMenu::createLevels() {
    AE::ISceneNode* levels = mMapScene->findChild("levels");
    if (!levels) {
        return;
    }
    int position = 0;
    for (AE::ISceneNode* node : levels->getChildren()) {
        if (!node) {
            ++position;
            continue;
        }
        MapLevel* level = new MapLevel(node, mRoom, position++);
        mLevels.push_back(level);
        for (AE::ISceneNode* child : node->getChildren()) {
            if (!child) {
                continue;
            }
            MapLevel* sub = new MapLevel(child, mRoom, -1);
            mLevels.push_back(sub);
            level->mLinkedSubLevel = sub;
        }
    }
}

// Unlocks index 0 and every index up to the frontier, together with their linked sub-levels;
// frontier 5 unlocks 0 to 5. It never locks anything. Key signs and labels are then refreshed for
// all levels, sub-levels included.
void LevelSelectionMenu::applyUnlockState() {
    const ProfileGameplayParams* p = params();
    if (!p) {
        return;
    }
    for (MapLevel* level : mLevels) {
        if (level->mSubLevel) {
            continue;
        }
        const int index = level->getIndex();
        if (index == 0 || p->mLastUnlockedLevel >= index) {
            level->setUnlocked(true);
            if (level->mLinkedSubLevel) {
                level->mLinkedSubLevel->setUnlocked(true);
            }
        }
    }
    for (MapLevel* level : mLevels) {
        level->updateKeySign(*p);
        level->updateLabel(*p);
    }
}

void LevelSelectionMenu::placePlayerIcon() {
    const ProfileGameplayParams* p = params();
    // Nothing moves without a profile, or when the frontier level is not in this room.
    MapLevel* level = p ? findLevelByIndex(p->mLastUnlockedLevel) : nullptr;
    if (mPlayerIcon && level) {
        mPlayerIcon->moveToLevel(level->mName, true);
    }
}

// Runs after load and after each room change, so everything it does must be repeatable.
void LevelSelectionMenu::refresh() {
    mLandscape = landscapeScreen();
    if (mMapScene) {
        if (AE::Marker* idle = mMapScene->getMarker("idle")) {
            idle->play(true);
        }
        // Thirty 5-second steps advance the scene 150 s, so it is shown past its opening frames.
        for (int i = 0; i < 30; ++i) {
            mMapScene->update(5.0f);
        }
        // Trigger animations are stopped and rewound so clickTrigger can replay them from the
        // start. Room buttons then have all their markers stopped.
        if (AE::ISceneNode* layers = mMapScene->findChild("Layers")) {
            for (AE::ISceneNode* layer : layers->getChildren()) {
                AE::ISceneNode* triggers = layer ? layer->findChild("triggers") : nullptr;
                for (AE::ISceneNode* trigger : triggers ? triggers->getChildren() : std::vector<AE::ISceneNode*>()) {
                    if (trigger) {
                        trigger->stop(true);
                        trigger->setTime(0.0f, true);
                    }
                }
            }
        }
        if (AE::ISceneNode* buttons = mMapScene->findChild("buttons")) {
            for (AE::ISceneNode* button : buttons->getChildren()) {
                if (button) {
                    button->stopMarkers(true, true);
                }
            }
        }
    }
    placePlayerIcon();
    if (const ProfileGameplayParams* p = params()) {
        for (int i = 0; i < kTempleCount; ++i) {
            // Owned temples use unlock(true); a fresh unlock in applyUnlocks uses unlock(false).
            if (templeOwned(i, *p)) {
                mTemples[i].unlock(true);
            }
        }
    }
    if (MapMessageDispatcher* messages = MapMessageDispatcher::instance()) {
        // Messages are copied and cleared before they are handled, so each one is acted on once
        // even though refresh runs again on every room change.
        const std::vector<int> entries = messages->getMessages();
        messages->clear();
        // A win saved by a game that ended before the map could handle it
        // is handled now, on the first visit after.
        std::string keptWin;
        if (ProfileGameplayParams* p = params()) {
            // The swap empties the stored field, so a kept win is handled at most once.
            keptWin.swap(p->mWonLevelToUnlock);
        }
        for (int entry : entries) {
            if (entry == MapMessageDispatcher::kLevelWon && mOwner) {
                onLevelWon(mOwner->getSelectedLevel());
                // A live win message supersedes the kept win, so the same win is not applied
                // twice.
                keptWin.clear();
            }
        }
        if (!keptWin.empty()) {
            onLevelWon(keptWin);
        }
    }
    if (ProfileGameplayParams* p = params()) {
        if (!p->mGameStarted) {
            // The first visit opens with the map's first lesson.
            p->mGameStarted = true;
            if (Tutorial* tutorial = Tutorial::instance()) {
                tutorial->startLessonById(1001);
            }
        }
    }
}

// Animation and scroll state update first, then the arrows and the start window. Room changes come
// last, so the room job starts at the end of the frame, as startRoomJob requires.
void LevelSelectionMenu::update(float dt) {
    mLastFrameTime = dt;
    for (MapTemple& temple : mTemples) {
        temple.update(dt);
    }
    if (mScroller) {
        mScroller->update(dt);
    }
    if (mMapScene) {
        mMapScene->update(dt);
    }
    for (MapLevel* level : mLevels) {
        level->update(dt);
    }
    if (mPlayerIcon) {
        mPlayerIcon->update(dt, landscapeScreen());
    }
    updateScrollButtons();
    if (mStartLevelUI) {
        mStartLevelUI->updateCrystalsText();
        mStartLevelUI->updateBoosterPopup();
    }
    // A room opened by a win waits until no request is pending and no job is running, and
    // openWonRoom may defer it further. A request made here starts below in the same frame.
    if (!mRoomToOpen.empty() && mRequestedRoom.empty() && !isLoadingRoom()) {
        openWonRoom();
    }
    if (!mRequestedRoom.empty() && !isLoadingRoom()) {
        startRoomJob();
    }
}

// Defers the switch while a modal window, the fading unlock window or any temple animation is
// showing. mRoomToOpen stays set meanwhile, so update retries every frame. Once nothing blocks,
// the pending room becomes a request, and the opened level is shown after the load.
void LevelSelectionMenu::openWonRoom() {
    if (mMapScene && mMapScene->mName == mRoomToOpen) {
        // The player walked there first.
        mRoomToOpen.clear();
        return;
    }
    KX::UIManager* ui = KX::UIManager::instance();
    const KX::UIWidget* top = ui ? ui->getTopVisibleWidget() : nullptr;
    if (top && top->mModal) {
        return;
    }
    // The unlock window fades out before the room goes: it would fade over the next one.
    const KX::UIWidget* unlock = mEntityUnlockWnd ? mEntityUnlockWnd->mWindow : nullptr;
    if (unlock && unlock->mVisible && unlock->mTransparency > 0.0f) {
        return;
    }
    for (const MapTemple& temple : mTemples) {
        if (temple.isAnimating()) {
            return;
        }
    }
    mRequestedRoom = mRoomToOpen;
    mRoomToOpen.clear();
    mShowOpenedLevel = true;
}

// Runs after the new room loads. The frontier level and its sub-level get setUnlocked(false), as
// in unlockLevel, and the scroller jumps to the level.
void LevelSelectionMenu::showOpenedLevel() {
    mShowOpenedLevel = false;
    const ProfileGameplayParams* p = params();
    MapLevel* level = p ? findLevelByIndex(p->mLastUnlockedLevel) : nullptr;
    if (!level) {
        return;
    }
    level->setUnlocked(false);
    if (MapLevel* sub = level->mLinkedSubLevel) {
        sub->setUnlocked(false);
    }
    if (mScroller) {
        mScroller->jumpToLevel(level->mName);
    }
}

void LevelSelectionMenu::startRoomJob() {
    // Started last in the frame: from now on the main loop only draws the
    // loading screen until the job ends, so nothing reads the scene it replaces.
    mRoomJobScene = mRequestedRoom;
    mRequestedRoom.clear();
    // Set before the job can run, so the job can never clear the flag before it is set here.
    mRoomJobRunning.store(true, std::memory_order_release);
    KX::JobManager* jobs = KX::JobManager::instance();
    KX::Job* job = jobs ? jobs->addJob(new KX::Function<LevelSelectionMenu>(this, &LevelSelectionMenu::runRoomJob))
                        : nullptr;
    if (!job || job->start() != 0) {
        // No thread to run it: the room loads here, between two frames.
        KX::writeLog("Failed to start the room loading job; loading %s at once", mRoomJobScene.c_str());
        mRoomJobRunning.store(false, std::memory_order_release);
        loadRoom(mRoomJobScene);
    }
}

// Runs on the job thread. The flag is cleared only after loadRoom returns, so update and the
// destructor wait for a fully built room.
void LevelSelectionMenu::runRoomJob() {
    loadRoom(mRoomJobScene);
    mRoomJobRunning.store(false, std::memory_order_release);
}

// Lays out both arrows every frame for the current screen size and fit; hover changes only when
// nothing blocks the pointer.
void LevelSelectionMenu::updateScrollButtons() {
    float width = 0.0f;
    float height = 0.0f;
    float fitOffset = 0.0f;
    screenLayout(width, height, fitOffset);
    KX::UIManager* ui = KX::UIManager::instance();
    KX::UIWidget* top = ui ? ui->getTopVisibleWidget() : nullptr;
    // A window over the map, or a lesson pointing at something, owns the
    // pointer: the arrows stay as they are.
    const Tutorial* tutorial = Tutorial::instance();
    const bool blocked = (top && top->mModal) || (tutorial && tutorial->isLessonActive());
    const KX::Vector2<float> cursor = currentCursor();
    for (MapScrollButton* button : {mLeftButton, mRightButton}) {
        if (!button) {
            continue;
        }
        button->layout(width, height, fitOffset);
        if (!blocked) {
            button->updateHover(cursor.x, cursor.y);
        }
    }
}

// The player icon is drawn over the scene, and the arrows over both.
void LevelSelectionMenu::render() {
    if (mMapScene) {
        AE::renderScene(mMapScene);
    }
    if (mPlayerIcon) {
        mPlayerIcon->render();
    }
    for (MapScrollButton* button : {mLeftButton, mRightButton}) {
        if (button) {
            button->render();
        }
    }
}

// Returns 1 when the map used the event and 0 otherwise. Checks run by priority: a modal window
// takes everything, the open start window swallows map input, and held arrows scroll. A
// PC-controller UI result then stops the map. After that come clicks on levels, room buttons and
// triggers, and finally the scroller.
int LevelSelectionMenu::onInput(AppInputEvent& event) {
    KX::UIManager* ui = KX::UIManager::instance();
    if (ui) {
        KX::UIWidget* top = ui->getTopVisibleWidget();
        if (top && top->mModal) {
            return 0;
        }
    }
    if (mStartLevelUI && mStartLevelUI->isVisible()) {
        return 1;
    }
    const float x = float(event.mCursor.x);
    const float y = float(event.mCursor.y);
    if (event.mLeftDown) {
        for (MapScrollButton* button : {mLeftButton, mRightButton}) {
            // mLastFrameTime, saved by update, is passed as the elapsed time for a held arrow.
            if (button && button->onMouseHeld(x, y, mLastFrameTime)) {
                return 1;
            }
        }
    }
    if (ui && ui->getPCController() && ui->getPCController()->mLastResult != 0) {
        return 0;
    }
    // Room buttons play their click marker on press, while the room change waits for the release
    // in clickRoomButton. Both scale the hit box by the scene's x scale.
    if (event.mLeftPressed && mMapScene) {
        if (AE::ISceneNode* buttons = mMapScene->findChild("buttons")) {
            for (AE::ISceneNode* button : buttons->getChildren()) {
                if (button && insideBox(x, y, button->mWorldPosition, nodeSize(button) * mMapScene->mScaleX)) {
                    playMarker(button, "click");
                }
            }
        }
    }
    // A release counts as a click only when the scroller has not moved.
    if (event.mLeftReleased && mScroller && !mScroller->isMoved()) {
        if (clickLevel(x, y) || clickRoomButton(x, y) || clickTrigger(x, y)) {
            return 1;
        }
    }
    // A lesson keeps the map where it points.
    const Tutorial* tutorial = Tutorial::instance();
    if (mScroller && !(tutorial && tutorial->isLessonActive())) {
        const KX::UIPCController* controller = ui ? ui->getPCController() : nullptr;
        // The scroller is told whether the PC controller reports any hover flags.
        mScroller->onInput(event, controller && controller->mHoverFlags != 0);
    }
    return 0;
}

// Skips disabled levels, levels past the frontier, and sub-levels whose threshold the frontier has
// not reached. The first remaining level whose click node contains the point wins. Unlike room
// buttons, this box is not scaled.
bool LevelSelectionMenu::clickLevel(float x, float y) {
    const ProfileGameplayParams* p = params();
    for (MapLevel* level : mLevels) {
        if (!level->mEnabled) {
            continue;
        }
        AE::ISceneNode* area = level->getClickNode();
        if (!area) {
            continue;
        }
        MapLevel* named = findLevel(level->mName);
        const int last = p ? p->mLastUnlockedLevel : 0;
        if (named && last < named->getIndex()) {
            continue;
        }
        if (level->mSubLevel && last < MapLevel::subLevelThreshold(level->mName)) {
            continue;
        }
        if (insideBox(x, y, area->mWorldPosition, nodeSize(area))) {
            onLevelClicked(level->mName);
            return true;
        }
    }
    return false;
}

// The button's node name is the scene to load. Setting mRequestedRoom lets update start the room
// job at the end of this frame.
bool LevelSelectionMenu::clickRoomButton(float x, float y) {
    AE::ISceneNode* buttons = mMapScene ? mMapScene->findChild("buttons") : nullptr;
    if (!buttons) {
        return false;
    }
    for (AE::ISceneNode* button : buttons->getChildren()) {
        if (button && insideBox(x, y, button->mWorldPosition, nodeSize(button) * mMapScene->mScaleX)) {
            mRequestedRoom = button->mName;
            return true;
        }
    }
    return false;
}

// Every trigger under the point is started, not only the first. One that is already playing is
// left alone and does not count as a hit.
bool LevelSelectionMenu::clickTrigger(float x, float y) {
    AE::ISceneNode* layers = mMapScene ? mMapScene->findChild("Layers") : nullptr;
    if (!layers) {
        return false;
    }
    bool hit = false;
    for (AE::ISceneNode* layer : layers->getChildren()) {
        AE::ISceneNode* triggers = layer ? layer->findChild("triggers") : nullptr;
        if (!triggers) {
            continue;
        }
        for (AE::ISceneNode* trigger : triggers->getChildren()) {
            if (!trigger || !insideBox(x, y, trigger->mWorldPosition, AE::getNodeBoundsSize(trigger))) {
                continue;
            }
            AE::Marker* marker = trigger->getMarker("trigger");
            if (marker && marker->mState != AE::Marker::Playing) {
                marker->play(true);
                hit = true;
            }
        }
    }
    return hit;
}

// Only objects whose class name is exactly MapLevel select the level and open the start window;
// other classes get the click animation and the sound only.
void LevelSelectionMenu::onLevelClicked(const std::string& name) {
    MapLevel* level = findLevel(name);
    if (!level) {
        return;
    }
    level->onClick();
    playMarker(level->mIcon, "onClick");
    if (Tutorial* tutorial = Tutorial::instance()) {
        tutorial->finishCurrentLessonIf({1001, 1017});
    }
    if (mStartLevelUI && std::string(level->getClassName()) == "MapLevel") {
        if (mOwner) {
            mOwner->setSelectedLevel(name);
        }
        mStartLevelUI->getStartInfo().reset(name);
        mStartLevelUI->show();
    }
    if (KX::SoundManager* sounds = KX::SoundManager::instance()) {
        sounds->playSound("button_clicked_sound");
    }
}

// Runs on the job thread, or on the main thread when the job could not start. A failed load leaves
// the current room untouched, and the same scene name discards the new copy. Otherwise the old
// content is detached from the alignment, the old levels and scene are freed, and the room is
// rebuilt.
void LevelSelectionMenu::loadRoom(const std::string& sceneName) {
    AE::ISceneNode* scene = AE::loadScene(sceneName);
    if (!scene) {
        return;
    }
    if (mMapScene && mMapScene->mName == scene->mName) {
        delete scene;
        return;
    }
    SceneAligment* aligment = mOwner ? mOwner->getSceneAligment() : nullptr;
    if (aligment && mMapScene && !mMapScene->getChildren().empty()) {
        aligment->removeNode(mMapScene->getChildren().front());
    }
    for (MapLevel* level : mLevels) {
        delete level;
    }
    mLevels.clear();
    delete mMapScene;
    mMapScene = scene;
    // The first room's scene carries no number: room 0 would shift every index of it.
    mRoom = std::max(1, MapLevel::roomNumber(sceneName));
    // Recreated rather than reset, because the old icon was built on the deleted scene.
    delete mPlayerIcon;
    mPlayerIcon = nullptr;
    setupScroller();
    buildRoom();
    createTemples();
    // The new room keeps its place and follows the screen's fit.
    if (aligment && !mMapScene->getChildren().empty()) {
        AE::ISceneNode* content = mMapScene->getChildren().front();
        aligment->addNode(SceneAligment::CurrentX, SceneAligment::Top, content, true, true, true,
                          content->mWorldPosition.x, content->mWorldPosition.y);
        aligment->checkOrientation();
    }
    mPlayerIcon = new MapPlayerIcon(mMapScene, mPlayerIconName);
    refresh();
    if (mShowOpenedLevel) {
        showOpenedLevel();
    }
    mScroller->checkRange();
    mScroller->placeLayers();
}

// Moves the frontier to this level and saves at once. The level and its sub-level get
// setUnlocked(false), and the icon moves to it with false passed.
void LevelSelectionMenu::unlockLevel(MapLevel* level) {
    ProfileGameplayParams* p = params();
    if (!p || !level) {
        return;
    }
    p->mLastUnlockedLevel = level->getIndex();
    saveProfile();
    level->setUnlocked(false);
    level->updateKeySign(*p);
    level->updateLabel(*p);
    if (MapLevel* sub = level->mLinkedSubLevel) {
        sub->setUnlocked(false);
        sub->updateKeySign(*p);
    }
    if (mPlayerIcon) {
        mPlayerIcon->moveToLevel(level->mName, false);
    }
}

// Acts only when the won level is the current frontier, so replaying an older level changes
// nothing. With frontier 12 won, index 13 is unlocked if it is in this room. Otherwise, when room
// r+1 exists, the frontier becomes r*N, and roomSceneFor gives r*N/N+1 = r+1 for the queued room.
void LevelSelectionMenu::onLevelWon(const std::string& name) {
    ProfileGameplayParams* p = params();
    if (!p) {
        return;
    }
    MapLevel* frontier = findLevelByIndex(p->mLastUnlockedLevel);
    if (!frontier || frontier->mName != name) {
        return;
    }
    if (MapLevel* next = findLevelByIndex(frontier->getIndex() + 1)) {
        unlockLevel(next);
    } else if (hasRoomAfterCurrent()) {
        // The last level of a room has no next index in its room; without a
        // step into the next room's first level the rooms after it would stay
        // shut for good. The room button leads the player there.
        p->mLastUnlockedLevel = mRoom * MapLevel::kLevelsPerRoom;
        saveProfile();
        // The player is brought into the room just opened once what the win
        // announces here is done (see update).
        mRoomToOpen = roomSceneFor(p->mLastUnlockedLevel);
    }
    // One byte per flag, zero-initialised so unset flags read as false if the manager is missing.
    unsigned char flags[UnlockElementsManager::kFlagCount] = {};
    if (UnlockElementsManager* unlocks = UnlockElementsManager::instance()) {
        unlocks->unlockUpgradesForLevel(flags, name);
        unlocks->unlockElementsForLevel(name, flags);
    }
    bool anySet = false;
    for (unsigned char flag : flags) {
        anySet = anySet || flag != 0;
    }
    // The game's end, the extra goals and the keys window bring their own
    // announcements, so the entity-unlock window stays out of their way.
    const bool ownAnnouncement = flags[UnlockElementsManager::GameCompletedFlag] ||
                                 flags[UnlockElementsManager::AdditionalGoalsFlag] ||
                                 flags[UnlockElementsManager::KeysWndFlag];
    // Unlocks apply at once when no flag is set or when an announcement of their own is due.
    // Otherwise the unlock window is shown with applyUnlocks as its callback.
    if (!anySet || ownAnnouncement || !mEntityUnlockWnd) {
        applyUnlocks(flags);
    } else {
        mEntityUnlockWnd->show(this, flags, &LevelSelectionMenu::applyUnlocks);
    }
    saveProfile();
}

// max(1, ...) treats an unnumbered room name as room 1, as load and loadRoom do.
bool LevelSelectionMenu::hasRoomAfterCurrent() const {
    for (const Room& room : mRooms) {
        if (std::max(1, MapLevel::roomNumber(room.mName)) == mRoom + 1) {
            return true;
        }
    }
    return false;
}

// Animates only the first temple, in table order, whose flag is set, and records it in
// mLastAnimatedTemple (-1 when none). The game-complete flag also shows the end screen. The keys
// flag, when a profile exists, shows the keys panel and starts lesson 1007.
void LevelSelectionMenu::applyUnlocks(const unsigned char* flags) {
    mLastAnimatedTemple = -1;
    for (int i = 0; i < kTempleCount; ++i) {
        if (flags[kTempleFlags[i]]) {
            if (kTempleFlags[i] == UnlockElementsManager::GameCompletedFlag && mOwner) {
                mOwner->showGameComplete();
            }
            mLastAnimatedTemple = i;
            mTemples[i].unlock(false);
            break;
        }
    }
    if (params() && flags[UnlockElementsManager::KeysWndFlag] && mOwner && mOwner->getMapInterface()) {
        mOwner->getMapInterface()->showKeysPanel();
    }
    // The keys come with a lesson that points at their panel.
    if (params() && flags[UnlockElementsManager::KeysWndFlag]) {
        if (Tutorial* tutorial = Tutorial::instance()) {
            tutorial->startLessonById(1007);
        }
    }
}

// Disables clicks on every other level, sub-levels included; allowClicksOnAllLevels undoes this.
void LevelSelectionMenu::restrictClicksToLevel(const std::string& name) {
    for (MapLevel* level : mLevels) {
        if (level->mName != name) {
            level->mEnabled = false;
        }
    }
}

void LevelSelectionMenu::allowClicksOnAllLevels() {
    for (MapLevel* level : mLevels) {
        level->mEnabled = true;
    }
}

// Centre of the level's click node in world coordinates, unscaled as in clickLevel. Returns (0, 0)
// when the level or its node is missing.
KX::Vector2<float> LevelSelectionMenu::getLevelIconCentre(const std::string& name) const {
    MapLevel* level = findLevel(name);
    AE::ISceneNode* icon = level ? level->getClickNode() : nullptr;
    if (!icon) {
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    const KX::Vector2<float> size = nodeSize(icon);
    return KX::Vector2<float>(icon->mWorldPosition.x + size.x * 0.5f, icon->mWorldPosition.y + size.y * 0.5f);
}

} // namespace M3
