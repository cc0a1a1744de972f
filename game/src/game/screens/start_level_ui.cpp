/*
 * Runs the window shown before a level. init loads the window and its scene once, and show/showFor
 * prepare them for a level: they read the level file's goals into goal lines, pick one goal panel,
 * and draw the booster choice from the current profile. Boosters are bought with crystals into the
 * profile's booster slots, where -1 is a free slot, and are refunded when deselected. After each
 * change the panel, the deselect buttons and the select buttons are redrawn from those slots. Play
 * either switches to the game state or reloads the running level, and closing goes back to the map
 * unless play closed it.
 */
#include "game/screens/start_level_ui.h"

#include "game/screens/tutorial.h"

#include "game/level/game_state.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/booster_system.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/profile.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/widgets/hide_callback_component.h"

#include "function.h"
#include "input_manager.h"
#include "log_system.h"
#include "mouse_device.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "screen_fit.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace M3 {

namespace {

// All three tables are indexed by booster kind and follow the kind numbers isBoosterUnlocked uses,
// so kind 0 is the rush mode booster in each.
const char* const kBoosterNames[StartLevelUI::kBoosterKinds] = {
    "RushModeBooster", "CrystalsCountBooster", "CrystalPointsBooster", "TimeBooster",
    "BombBooster",     "RushModeActivatorBooster", "CrystalCollectorBooster"};
const char* const kTitleKeys[StartLevelUI::kBoosterKinds] = {
    "BOOSTER_TITLE_RUSH_MODE", "BOOSTER_TITLE_CRYSTALS_COUNT", "BOOSTER_TITLE_CRYSTAL_POINTS", "BOOSTER_TITLE_TIME",
    "BOOSTER_TITLE_BOMB",      "BOOSTER_TITLE_RUSH_MODE_ACTIVATOR", "BOOSTER_TITLE_CRYSTAL_COLLECTOR"};
const char* const kDescKeys[StartLevelUI::kBoosterKinds] = {
    "BOOSTER_DESC_RUSH_MODE", "BOOSTER_DESC_CRYSTALS_COUNT", "BOOSTER_DESC_CRYSTAL_POINTS", "BOOSTER_DESC_TIME",
    "BOOSTER_DESC_BOMB",      "BOOSTER_DESC_RUSH_MODE_ACTIVATOR", "BOOSTER_DESC_CRYSTAL_COLLECTOR"};
// Every name goalPanelName can return; fillGoalsPanel hides all of them before showing the chosen
// one.
const char* const kGoalPanels[] = {"one_goal", "two_goal", "mode_ball", "mode_line", "mode_classic"};
// Token component names that a LevelGoalDestroyTokenComponents goal shows as a bottle goal.
const char* const kBottles[] = {"token_bottle_blue",   "token_bottle_green",  "token_bottle_orange", "token_bottle_red",
                                "token_bottle_yellow", "token_bottle_purple", "token_bottle_white"};
// Compared with getType(); setNodeText casts a node to a text node only when the two match.
constexpr int kTextNodeType = 4;

// Null when there is no profile system or no current profile; every caller then skips its work.
Profile* currentProfile() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    return profiles ? profiles->getCurrentProfile() : nullptr;
}

// An absent parameter gives empty text, so the icon lookup and text key still get built, just from
// an empty name.
std::string paramText(const LevelGoalDef& def, const char* name) {
    const LevelGoalDef::ParamDef* param = LevelGoalDef::findParam(def, name);
    return param ? param->mValue.toText() : std::string();
}

// An absent parameter reads as 0, so a goal without mTargetNum shows a count of 0.
int paramInt(const LevelGoalDef& def, const char* name) {
    const LevelGoalDef::ParamDef* param = LevelGoalDef::findParam(def, name);
    return param ? param->mValue.toInt() : 0;
}

// Null nodes and nodes of any other type are skipped without a message.
void setNodeText(AE::ISceneNode* node, const std::string& text) {
    if (node && node->getType() == kTextNodeType) {
        static_cast<AE::TextSceneNode*>(node)->setText(text);
    }
}

// Recurses through the whole subtree but leaves the given node itself as it is; callers that need
// it shown set it visible separately.
void setChildrenVisible(AE::ISceneNode* node, bool visible) {
    if (!node) {
        return;
    }
    for (AE::ISceneNode* child : node->getChildren()) {
        if (child) {
            child->setVisible(visible);
            setChildrenVisible(child, visible);
        }
    }
}

// A missing node or marker is ignored, so calling this with a name the scene lacks is harmless.
void playMarker(AE::ISceneNode* node, const char* name) {
    if (node) {
        if (AE::Marker* marker = node->getMarker(name)) {
            marker->play(true);
        }
    }
}

AE::ISceneNode* findIn(AE::ISceneNode* node, const std::string& name) { return node ? node->findChild(name) : nullptr; }

// 32 bytes hold the longest text built here: "btn_select_booster_" plus any int. For example,
// format "btn_select_booster_%i" with 7 gives "btn_select_booster_7".
std::string formatInt(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The goal classes whose icon a parameter names.
bool hasIconParam(const std::string& goal) {
    // For these classes fillGoalsPanel looks up the icon by mIconName; every other class looks up
    // the icon by its own class name.
    return goal == "LevelGoalDestroyGameElementsByType" || goal == "LevelGoalDestroyGameElementsByName" ||
           goal == "LevelGoalDestroyTokens" || goal == "LevelGoalDestroyTokenComponents";
}

// One goal of the level file as the window shows it; false for a goal class
// the window has no line for.
bool makeGoalLine(const LevelGoalDef& def, StartLevelUI::GoalLine& line) {
    // The count starts as mTargetNum for every class; only the score goal replaces it below.
    line.mGoalClass = def.mName;
    line.mCount = paramInt(def, "mTargetNum");
    const std::string& goal = def.mName;
    const char* iconParam = nullptr;
    if (goal == "LevelGoalDestroyGameElementsByType") {
        iconParam = "mGameElementType";
    } else if (goal == "LevelGoalDestroyGameElementsByName") {
        iconParam = "mGameElementName";
    } else if (goal == "LevelGoalDestroyTokens") {
        iconParam = "mTokenName";
    }
    if (iconParam) {
        line.mIconName = paramText(def, iconParam);
        // The text key is built from the named element, so a token named "Leaf" would give
        // "WLG_GOAL_Leaf".
        line.mTextKey = "WLG_GOAL_" + line.mIconName;
        return true;
    }
    if (goal == "LevelGoalDestroyFireflys") {
        line.mTextKey = "WLG_GOAL_FIREFLY";
        return true;
    }
    if (goal == "LevelGoalDestroyTokenComponents") {
        const std::string component = paramText(def, "mTokenComponentName01");
        // Only the first component parameter decides whether the goal counts as a bottle goal.
        const bool bottle = std::any_of(std::begin(kBottles), std::end(kBottles),
                                        [&](const char* name) { return component == name; });
        line.mIconName = bottle ? "Bottle" : "LevelGoalDestroyTokenComponents";
        line.mTextKey = bottle ? "WLG_GOAL_BOTTLES" : "WLG_GOAL_TOKENCOMPONENTS";
        return true;
    }
    if (goal == "LevelGoalGatherCrystals") {
        line.mTextKey = "WLG_GOAL_CRYSTALS";
        return true;
    }
    if (goal == "LevelGoalScoreNPoints") {
        // A score goal has no count of its own: it shows the points to reach.
        line.mTextKey = "WLG_GOAL_TYPE3";
        line.mCount = paramInt(def, "mTargetPoints");
        return true;
    }
    // Returning false makes loadGoals drop the goal, so it shows no line.
    return false;
}

} // namespace

// All loading happens in init, so a constructed window is already loaded but hidden until show.
StartLevelUI::StartLevelUI() { init(); }

// The widget is destroyed only while the UI manager still exists; the pointer is cleared either
// way.
StartLevelUI::~StartLevelUI() {
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        }
        mWidget = nullptr;
    }
}

// Both steps read live profile and mouse state, so calling this each frame keeps the crystal count
// and the hover popup current.
void StartLevelUI::update() {
    updateCrystalsText();
    updateBoosterPopup();
}

void StartLevelUI::render() {
    if (mWidget) {
        mWidget->render(true);
    }
}

// The level name must be set first, because show reads it to start lessons and load goals.
void StartLevelUI::showFor(const std::string& levelName) {
    getStartInfo().reset(levelName);
    show();
}

void StartLevelUI::init() {
    KX::UIManager* ui = KX::UIManager::instance();
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // These names must exist while loadUI below builds the window so its buttons can bind to
        // them; btnSelectBooster passes a booster kind and btnDeelectBooster passes a slot.
        names->registerFunction("btnClosePressed", new KX::LexBinder<StartLevelUI>(new KX::Function<StartLevelUI>(
                                                       this, &StartLevelUI::onClosePressed)));
        names->registerFunction("btnPlayPressed", new KX::LexBinder<StartLevelUI>(new KX::Function<StartLevelUI>(
                                                      this, &StartLevelUI::onPlayPressed)));
        names->registerFunction("btnSelectBooster",
                                new KX::LexBinder1<int, StartLevelUI>(
                                    new KX::Function1<int, StartLevelUI>(this, &StartLevelUI::onSelectBooster, 0), 0));
        names->registerFunction("btnDeelectBooster",
                                new KX::LexBinder1<int, StartLevelUI>(
                                    new KX::Function1<int, StartLevelUI>(this, &StartLevelUI::onDeselectBooster, 0), 0));
    }
    if (ui) {
        mWidget = ui->loadUI("start_level_ui_ui", "StartLevelWnd", nullptr, "default");
    }
    if (mWidget) {
        // The scene comes only from a scene-backed widget; without it every node() lookup returns
        // null and nothing in the window is filled.
        if (auto* sceneWidget = dynamic_cast<KX::UISceneNode*>(mWidget)) {
            mScene = sceneWidget->getSceneNode();
        }
        mPopup = findIn(mScene, "popup_wnd");
        if (mScene) {
            // The window loads stopped and hidden; show plays the scene and shows the widget
            // again.
            mScene->stop(true);
        }
        mWidget->hideForcibly();
    }
    if (names) {
        // Removes the same four names that were registered for the loadUI call above.
        for (const char* name : {"btnClosePressed", "btnPlayPressed", "btnSelectBooster", "btnDeelectBooster"}) {
            names->unregisterFunction(name);
        }
    }
    if (mWidget) {
        // The HideCallbackComponent calls onClosed once the widget is hidden, which is how the
        // animated close from onClosePressed reaches onClosed.
        for (KX::UIWidgetComponent* component : mWidget->mComponents) {
            if (component && std::strcmp(component->getName(), "HideCallbackComponent") == 0) {
                static_cast<HideCallbackComponent*>(component)->setOnHiddenAtOnce(
                    new KX::Function<StartLevelUI>(this, &StartLevelUI::onClosed));
            }
        }
    }
    // Deselect buttons are taken from the panel's children in order, one per slot; children past
    // kSlots are ignored, and a child without "deselect_btn" leaves a null slot.
    if (AE::ISceneNode* panel = findIn(mScene, "selected_booster_panel")) {
        int slot = 0;
        for (AE::ISceneNode* child : panel->getChildren()) {
            if (child && slot < kSlots) {
                mDeselectButtons[slot++] = child->findChild("deselect_btn");
            }
        }
    }
    refreshSelectedBoosters();
    if (Tutorial* tutorial = Tutorial::instance()) {
        // These ids are the lessons this window starts, finishes or prepares later in show,
        // onSelectBooster and onPlayPressed.
        tutorial->prepareLessons({1006, 1011, 1012, 1014, 1015, 12, 13});
    }
}

AE::ISceneNode* StartLevelUI::node(const char* name) const { return findIn(mScene, name); }

bool StartLevelUI::isVisible() const { return mVisible; }

// An out-of-range kind gives an empty key instead of reading past the table.
const char* StartLevelUI::boosterTitleKey(int kind) { return kind >= 0 && kind < kBoosterKinds ? kTitleKeys[kind] : ""; }

const char* StartLevelUI::boosterDescKey(int kind) { return kind >= 0 && kind < kBoosterKinds ? kDescKeys[kind] : ""; }

// Returns 0 when the booster system or the kind is missing, which makes that booster free to
// select.
int StartLevelUI::boosterPrice(int kind) {
    BoosterSystem* boosters = BoosterSystem::instance();
    const IBooster* booster = boosters ? boosters->getBoosterByKind(kind) : nullptr;
    return booster ? booster->mPrice : 0;
}

// Any kind outside 0 to 6 counts as locked, so selectBooster is never reached for it from
// onSelectBooster.
bool StartLevelUI::isBoosterUnlocked(const ProfileGameplayParams& params, int kind) {
    const ProfileGameplayParams::Unlocks& u = params.mUnlocks;
    switch (kind) {
    case 0: return u.mRushModeBooster;
    case 1: return u.mCrystalsCountBooster;
    case 2: return u.mCrystalPointsBooster;
    case 3: return u.mTimeBooster;
    case 4: return u.mBombBooster;
    case 5: return u.mRushModeActivatorBooster;
    case 6: return u.mCrystalCollectorBooster;
    default: return false;
    }
}

// Checks every slot for the kind before buying, so a duplicate is refused even if a free slot
// comes first. For example, slots {3,-1,-1}, kind 1, price 50 and 120 crystals give {3,1,-1} and
// 70 crystals. A missing free slot or too few crystals fails without charging.
bool StartLevelUI::selectBooster(ProfileGameplayParams& params, int kind, int price) {
    int* freeSlot = nullptr;
    for (int& slot : params.mBoosterSlots) {
        if (slot == kind) {
            return false;
        }
        if (slot == -1 && !freeSlot) {
            freeSlot = &slot;
        }
    }
    if (!freeSlot || params.mCrystalsCount < price) {
        return false;
    }
    params.mCrystalsCount -= price;
    *freeSlot = kind;
    return true;
}

// Refunds the given price for the first slot that holds the kind and empties that slot. An empty
// slot (-1) never refunds.
bool StartLevelUI::deselectBooster(ProfileGameplayParams& params, int kind, int price) {
    for (int& slot : params.mBoosterSlots) {
        if (slot == kind && kind != -1) {
            params.mCrystalsCount += price;
            slot = -1;
            return true;
        }
    }
    return false;
}

// Locked boosters stay opaque because their lock icon shows instead. Unlocked ones dim to 0.5 when
// already selected, unaffordable or slotless; for example, 40 crystals against a price of 50 gives
// 0.5.
float StartLevelUI::boosterAlpha(const ProfileGameplayParams& params, int kind, int price) {
    if (!isBoosterUnlocked(params, kind)) {
        return 1.0f;
    }
    bool selected = false;
    bool freeSlot = false;
    for (int slot : params.mBoosterSlots) {
        selected = selected || slot == kind;
        freeSlot = freeSlot || slot == -1;
    }
    return params.mCrystalsCount >= price && !selected && freeSlot ? 1.0f : 0.5f;
}

// The three special modes choose their panel whatever twoGoals says; every other mode picks
// between one and two goals.
const char* StartLevelUI::goalPanelName(const std::string& levelMode, bool twoGoals) {
    if (levelMode == "LinesLevelMode") {
        return "mode_line";
    }
    if (levelMode == "QueueLevelMode") {
        return "mode_ball";
    }
    if (levelMode == "TolvaroClassicLevelMode") {
        return "mode_classic";
    }
    return twoGoals ? "two_goal" : "one_goal";
}

void StartLevelUI::show() {
    // Resetting this lets a later close from this showing send the player back to the map.
    mClosedByPlay = false;
    mVisible = true;
    if (mWidget) {
        mWidget->show();
    }
    startLevelLessons();
    refreshSelectedBoosters();
    // Select buttons are numbered from 1, which is booster kind plus one.
    for (int i = 1; i <= kBoosterKinds; ++i) {
        if (mWidget) {
            if (KX::UIWidget* button = mWidget->findChild(formatInt("btn_select_booster_%i", i))) {
                if (!button->mEnabled) {
                    button->enable();
                }
            }
        }
    }
    if (mScene) {
        mScene->play(true);
    }
    if (AE::ISceneNode* panel = node("booster_selection_panel")) {
        const std::vector<AE::ISceneNode*>& children = panel->getChildren();
        // Prices are written by child order: the k-th child of the panel gets kind k's price, and
        // no more children are touched than the panel has.
        for (int k = 0; k < kBoosterKinds && size_t(k) < children.size(); ++k) {
            setNodeText(findIn(children[size_t(k)], "price_text"), formatInt("%i", boosterPrice(k)));
        }
    }
    refreshBoosterPanel();
    loadGoals();
    fillGoalsPanel();
    // Passing true also makes the popup node invisible, so no popup is left on screen when the
    // window opens.
    hideBoosterPopup(true);
}

bool StartLevelUI::loadGoals() {
    SaveGameInputSerializer in;
    LevelInfo level;
    // On a load failure the start info and goal lines keep what the previous level left.
    if (in.loadConfig(mStartInfo.mLevelName.c_str()) != 0 || in.loadLevelInfo(level) != 0) {
        KX::writeLog("[ERROR] GameFieldLevelLoader::loadLevel failed to load level %s", mStartInfo.mLevelName.c_str());
        return false;
    }
    mStartInfo.mGoalDefs = level.mLevelGoals;
    mStartInfo.mAdditionalGoalPoints = level.mAdditionalGoalPoints;
    mStartInfo.mLevelModeName = level.mLevelType;
    mGoalLines.clear();
    // Only the first goal of each class makes a line; later goals of the same class are skipped.
    for (const LevelGoalDef& def : mStartInfo.mGoalDefs) {
        const bool known = std::any_of(mGoalLines.begin(), mGoalLines.end(),
                                       [&](const GoalLine& line) { return line.mGoalClass == def.mName; });
        GoalLine line;
        if (!known && makeGoalLine(def, line)) {
            mGoalLines.push_back(line);
        }
    }
    return true;
}

void StartLevelUI::fillGoalsPanel() {
    // Without a profile, no panel is hidden or shown.
    Profile* profile = currentProfile();
    if (!profile) {
        return;
    }
    for (const char* name : kGoalPanels) {
        if (AE::ISceneNode* panel = node(name)) {
            panel->setVisible(false);
        }
    }
    const std::vector<std::string>& keyLevels = profile->mGamePlayParams.mCompletedKeyLevelsList;
    // A second goal shows only when the level has additional goal points and is not in the
    // completed key levels list; for example, 500 points on a level not yet completed gives
    // "two_goal".
    const bool twoGoals = mStartInfo.mAdditionalGoalPoints > 0 &&
                          std::find(keyLevels.begin(), keyLevels.end(), mStartInfo.mLevelName) == keyLevels.end();
    mShownGoalPanel = goalPanelName(mStartInfo.mLevelModeName, twoGoals);
    AE::ISceneNode* panel = node(mShownGoalPanel.c_str());
    if (!panel) {
        return;
    }
    panel->setVisible(true);
    // The mode panels have no goal lines to fill.
    if (mShownGoalPanel != "one_goal" && mShownGoalPanel != "two_goal") {
        return;
    }
    if (AE::ISceneNode* goals = panel->findChild("goals_panel")) {
        // A level without a goal line must not show the goal the last level left in the panel.
        setChildrenVisible(goals->findChild("icon"), false);
        setNodeText(goals->findChild("text"), std::string());
        setNodeText(goals->findChild("count_text"), std::string());
        // Each line writes to the same icon, text and count nodes, so when there are several lines
        // the last one is what shows.
        for (const GoalLine& line : mGoalLines) {
            AE::ISceneNode* icons = goals->findChild("icon");
            setChildrenVisible(icons, false);
            // Other classes use their class name as the icon child's name, so
            // LevelGoalGatherCrystals shows a child named after that class.
            const std::string& iconName = hasIconParam(line.mGoalClass) ? line.mIconName : line.mGoalClass;
            if (AE::ISceneNode* icon = findIn(icons, iconName)) {
                icon->setVisible(true);
                setChildrenVisible(icon, true);
            }
            setNodeText(goals->findChild("text"), line.mTextKey);
            setNodeText(goals->findChild("count_text"), formatInt("%i", line.mCount));
        }
    }
    if (mShownGoalPanel == "two_goal") {
        if (AE::ISceneNode* extra = panel->findChild("additional_goals_panel")) {
            extra->setVisible(twoGoals);
            setNodeText(extra->findChild("count_text"), formatInt("%i", mStartInfo.mAdditionalGoalPoints));
        }
    }
}

// All deselect buttons are hidden first so emptied slots stay hidden; then each slot holding a
// valid kind is shown again.
void StartLevelUI::refreshSelectedBoosters() {
    for (AE::ISceneNode* button : mDeselectButtons) {
        setChildrenVisible(button, false);
    }
    Profile* profile = currentProfile();
    if (!profile) {
        return;
    }
    for (int s = 0; s < kSlots; ++s) {
        const int kind = profile->mGamePlayParams.mBoosterSlots[s];
        // Free slots (-1) and out-of-range kinds leave that slot's button hidden.
        if (kind >= 0 && kind < kBoosterKinds) {
            showSelectedBooster(kind, s);
        }
    }
}

// The icon child here is named from the 0-based kind ("booster0" for kind 0), while the selection
// panel names its children from kind + 1.
void StartLevelUI::showSelectedBooster(int kind, int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    if (AE::ISceneNode* button = mDeselectButtons[slot]) {
        button->setVisible(true);
        AE::ISceneNode* icons = button->findChild("icons");
        setChildrenVisible(icons, false);
        if (AE::ISceneNode* icon = findIn(icons, formatInt("booster%i", kind))) {
            icon->setVisible(true);
        }
    }
    if (mWidget) {
        // Disables the select button for a kind once it is in a slot; onDeselectBooster enables it
        // again.
        if (KX::UIWidget* select = mWidget->findChild(formatInt("btn_select_booster_%i", kind + 1))) {
            if (select->mEnabled) {
                select->disable();
            }
        }
    }
}

void StartLevelUI::refreshBoosterPanel() {
    Profile* profile = currentProfile();
    AE::ISceneNode* panel = node("booster_selection_panel");
    if (!profile || !panel) {
        return;
    }
    for (int k = 0; k < kBoosterKinds; ++k) {
        AE::ISceneNode* booster = panel->findChild(formatInt("booster%i", k + 1));
        if (!booster) {
            continue;
        }
        const bool unlocked = isBoosterUnlocked(profile->mGamePlayParams, k);
        for (const char* name : {"price", "btn_select_booster"}) {
            if (AE::ISceneNode* part = booster->findChild(name)) {
                part->setVisible(unlocked);
            }
        }
        if (AE::ISceneNode* lock = booster->findChild("lock_icon")) {
            lock->setVisible(!unlocked);
        }
        const float alpha = boosterAlpha(profile->mGamePlayParams, k, boosterPrice(k));
        booster->mColor = KX::Color(1.0f, 1.0f, 1.0f, alpha);
    }
}

void StartLevelUI::onSelectBooster(int kind) {
    Profile* profile = currentProfile();
    // Locked kinds are ignored before any lesson is finished or crystals are checked.
    if (!profile || !isBoosterUnlocked(profile->mGamePlayParams, kind)) {
        return;
    }
    if (Tutorial* tutorial = Tutorial::instance()) {
        // These lessons are finished even when the purchase below then fails.
        tutorial->finishCurrentLessonIf({1011, 1014});
    }
    // On failure nothing is charged and the panel stays as it was.
    if (!selectBooster(profile->mGamePlayParams, kind, boosterPrice(kind))) {
        return;
    }
    refreshBoosterPanel();
    // selectBooster leaves the kind in exactly one slot, so only that slot's button is shown.
    for (int s = 0; s < kSlots; ++s) {
        if (profile->mGamePlayParams.mBoosterSlots[s] == kind) {
            showSelectedBooster(kind, s);
            break;
        }
    }
    refreshBoosterPanel();
}

// The argument is a slot index, unlike onSelectBooster, whose argument is a kind.
void StartLevelUI::onDeselectBooster(int slot) {
    Profile* profile = currentProfile();
    if (!profile || slot < 0 || slot >= kSlots) {
        return;
    }
    if (AE::ISceneNode* button = mDeselectButtons[slot]) {
        button->setVisible(false);
    }
    // For an empty slot the kind is -1, so deselectBooster refunds nothing.
    const int kind = profile->mGamePlayParams.mBoosterSlots[slot];
    deselectBooster(profile->mGamePlayParams, kind, boosterPrice(kind));
    if (mWidget) {
        if (KX::UIWidget* select = mWidget->findChild(formatInt("btn_select_booster_%i", kind + 1))) {
            if (!select->mEnabled) {
                select->enable();
            }
        }
    }
    refreshBoosterPanel();
}

void StartLevelUI::updateCrystalsText() {
    if (Profile* profile = currentProfile()) {
        setNodeText(node("cristals_text"), formatInt("%i", profile->mGamePlayParams.mCrystalsCount));
    }
}

// Tests the mouse, converted to virtual coordinates, against each unlocked select button. The
// first hit shows that booster's popup and returns; with no hit, the hide marker plays once.
void StartLevelUI::updateBoosterPopup() {
    AE::ISceneNode* panel = node("booster_selection_panel");
    Profile* profile = currentProfile();
    KX::InputManager* input = KX::InputManager::instance();
    if (!panel || !profile || !input || !input->getMouse() || !isVisible()) {
        return;
    }
    int x = 0;
    int y = 0;
    KX::windowToVirtual(input->getMouse()->getX(), input->getMouse()->getY(), x, y);
    for (int n = 1; n <= kBoosterKinds; ++n) {
        AE::ISceneNode* booster = panel->findChild(formatInt("booster%d", n));
        AE::ISceneNode* button = findIn(booster, "btn_select_booster");
        if (!button) {
            continue;
        }
        const KX::Vector2<float> size = AE::getNodeBoundsSize(button);
        const float left = button->mPosX;
        const float top = button->mPosY;
        // Position is taken as the top-left corner and the edges count as inside; for example, a
        // button at 100,200 with size 80x40 covers x 100 to 180 and y 200 to 240.
        const bool inside = x >= left && x <= left + size.x && y >= top && y <= top + size.y;
        if (inside && isBoosterUnlocked(profile->mGamePlayParams, n - 1)) {
            AE::ISceneNode* anchor = booster->findChild("popup_wnd_pos");
            showBoosterPopup(n, anchor ? anchor->mPosX : 0.0f, anchor ? anchor->mPosY : 0.0f);
            return;
        }
    }
    if (!mPopupHidden) {
        playMarker(mPopup, "hide_popupwnd");
        mPopupHidden = true;
    }
}

// number is 1-based, so number - 1 is the kind. No popup shows while any tutorial lesson is
// current.
void StartLevelUI::showBoosterPopup(int number, float x, float y) {
    const Tutorial* tutorial = Tutorial::instance();
    if (!mPopup || (tutorial && tutorial->getCurrentLesson())) {
        return;
    }
    // The show animation replays only when the popup was hidden or the hovered booster changed;
    // hovering the same booster every frame leaves it running.
    if (mPopupHidden || number != mShownPopup) {
        mPopup->setVisible(true);
        if (AE::Marker* hide = mPopup->getMarker("hide_popupwnd")) {
            hide->stop(false);
        }
        playMarker(mPopup, "show_popupwnd");
        mPopupHidden = false;
    }
    // Position and texts change only when the popup switches to another booster.
    if (number != mShownPopup) {
        mPopup->setWorldPosition(KX::Vector2<float>(x, y));
        setNodeText(mPopup->findChild("booster_title"), boosterTitleKey(number - 1));
        setNodeText(mPopup->findChild("booster_desc"), boosterDescKey(number - 1));
    }
    mShownPopup = number;
}

// With invisible set, the node is also hidden at once instead of only playing its hide marker.
void StartLevelUI::hideBoosterPopup(bool invisible) {
    if (!mPopupHidden) {
        playMarker(mPopup, "hide_popupwnd");
        mPopupHidden = true;
    }
    if (invisible && mPopup) {
        mPopup->setVisible(false);
    }
}

void StartLevelUI::onPlayPressed() {
    // Set before the widget is hidden, so an onClosed call after this leaves the app state alone.
    mClosedByPlay = true;
    Tutorial* tutorial = Tutorial::instance();
    if (tutorial) {
        tutorial->finishCurrentLessonIf({1012, 1015});
    }
    // Copied before hiding because the name is used after the window is gone.
    const std::string level = mStartInfo.mLevelName;
    mVisible = false;
    if (mWidget) {
        mWidget->hideForcibly();
    }
    if (tutorial) {
        tutorial->prepareLessons({13});
    }
    AppStateManager* states = AppStateManager::instance();
    IAppState* game = states ? states->findGameState() : nullptr;
    if (!game) {
        return;
    }
    // From outside the game, request the game state and start the level this window was shown for.
    if (states->getCurrentState() != game) {
        states->requestStateSwitch(game);
        static_cast<GameState*>(game)->startLevel(level);
        return;
    }
    // A replay from inside the level: the bar takes the boosters bought in
    // this window, then the controller plays its own level again.
    Match3GameExtension* controller = static_cast<GameState*>(game)->getGame();
    if (!controller) {
        static_cast<GameState*>(game)->startLevel(level);
        return;
    }
    IngameInterface* ingame = controller->mIngameInterface;
    if (ingame && ingame->mPanel && ingame->mPanel->mBoosterPanel) {
        ingame->mPanel->mBoosterPanel->init();
        ingame->mPanel->mBoosterPanel->playActivate(0);
    }
    const std::string own = controller->getLevelName();
    // Reloads the controller's own level name, not the name stored in this window's start info.
    controller->loadLevel(own.c_str());
}

// The widget's first component handles the hide, and onClosed then arrives through the
// HideCallbackComponent set up in init. Without components, the window is hidden at once and
// onClosed is called directly.
void StartLevelUI::onClosePressed() {
    if (mWidget && !mWidget->mComponents.empty() && mWidget->mComponents.front()) {
        mWidget->mComponents.front()->onHide();
    } else if (mWidget) {
        mWidget->hideForcibly();
        onClosed();
    } else {
        mVisible = false;
        onClosed();
    }
}

void StartLevelUI::onClosed() {
    mVisible = false;
    AppStateManager* states = AppStateManager::instance();
    IAppState* game = states ? states->findGameState() : nullptr;
    // After play, or when no game state exists, the state stays as it is; otherwise the map is
    // requested only from inside the game state.
    if (mClosedByPlay || !game) {
        return;
    }
    if (states->getCurrentState() == game) {
        states->requestState("MapState");
    }
}

void StartLevelUI::startLevelLessons() {
    Tutorial* tutorial = Tutorial::instance();
    if (!tutorial) {
        return;
    }
    const std::string& level = mStartInfo.mLevelName;
    // Only these three levels start a lesson here; any other level leaves the current lesson
    // untouched.
    if (level == "level_1_3_lvl") {
        tutorial->startLessonById(1006);
    } else if (level == "level_1_8_lvl") {
        tutorial->startLessonById(1011);
    } else if (level == "level_1_10_lvl") {
        tutorial->startLessonById(1014);
    }
    // The lessons that teach a booster give its price, so the player can
    // try it without saving up.
    Tutorial::Lesson* lesson = tutorial->getCurrentLesson();
    Profile* profile = currentProfile();
    if (!lesson || !profile) {
        return;
    }
    ProfileGameplayParams& params = profile->mGamePlayParams;
    const auto selected = [&params](int kind) {
        for (int slot : params.mBoosterSlots) {
            if (slot == kind) {
                return true;
            }
        }
        return false;
    };
    // The price is granted on each showing while the lesson is current and the booster is not yet
    // in a slot. For example, if kind 2 costs 30, lesson 1011 adds 30 crystals.
    if (lesson->mId == 1011 && !selected(2)) {
        params.mCrystalsCount += boosterPrice(2);
    } else if (lesson->mId == 1014 && !selected(5)) {
        params.mCrystalsCount += boosterPrice(5);
    }
}

} // namespace M3
