/*
 * Drives the panel shown over a level while it is played. Of its two layouts, mPanel is the
 * current one. The goals, timer and score nodes are looked up in that layout and fed by helper
 * objects: slot filler, rolling counters, timer bar, menu and booster bar. A LevelStarted message
 * fills the goal slots and the additional goal, resets the timer, and re-arms the warnings. After
 * that, update runs every frame: it switches layout when the screen's aspect changes, then rolls
 * goal counts, the timer, the score and the additional-goal check.
 */
#include "game/level/in_game_ui.h"

#include "function.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/ingame_interface.h"
#include "game/level/ingame_menu.h"
#include "game/level/match3_game_extension.h"
#include "game/level/rolling_counter.h"
#include "game/widgets/progress_slider.h"
#include "game/widgets/scene_text.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/game_message.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "render_system_dx8.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "sound_system/sound_manager.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace M3 {

namespace {

// True when the virtual screen is at least as tall as it is wide. A zero width counts as
// landscape.
bool isPortraitTarget() {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    return render && render->getVirtualHeight() >= render->getVirtualWidth() && render->getVirtualWidth() > 0;
}

// Null when there is no game or no goals controller, so callers need only one test.
const std::vector<ILevelGoal*>* goalsOf(const Match3GameExtension* game) {
    return game && game->mGoals ? &game->mGoals->getGoals() : nullptr;
}

// Returns the first score goal in the list, or null.
const LevelGoalScoreNPoints* scoreGoalOf(const Match3GameExtension* game) {
    if (const auto* list = goalsOf(game)) {
        for (const ILevelGoal* goal : *list) {
            if (const auto* score = dynamic_cast<const LevelGoalScoreNPoints*>(goal)) {
                return score;
            }
        }
    }
    return nullptr;
}

bool unlimited(const Match3GameExtension* game) { return game && game->mLevelMode && game->mLevelMode->mUnlimited; }

// Pads single digits: 7 gives "07", 42 gives "42".
std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), value >= 10 ? "%i" : "0%i", value);
    return text;
}

} // namespace

InGameUI::InGameUI(IngameInterface* owner, Match3GameExtension* game) : mGame(game), mOwner(owner) { init(); }

// mPanel only aliases one of the two layouts, so it is cleared here and not destroyed on its own.
InGameUI::~InGameUI() {
    mPanel = nullptr;
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        if (mLandscapePanel) {
            ui->destroyWidget(mLandscapePanel);
        }
        if (mPortraitPanel) {
            ui->destroyWidget(mPortraitPanel);
        }
    }
    for (RollingCounter*& counter : mGoalCounters) {
        delete counter;
        counter = nullptr;
    }
    delete mFiller;
    delete mMenu;
    delete mScoreCounter;
    delete mBoosterPanel;
    delete mTimerBar;
}

// The two click names are registered just before the layout loads and removed right after it, so
// they exist only while loadUI runs.
void InGameUI::init() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction("menuClick",
                                new KX::LexBinder<InGameUI>(new KX::Function<InGameUI>(this, &InGameUI::menuClick)));
        names->registerFunction("boosterBtnClick", new KX::LexBinder1<int, InGameUI>(
                                                       new KX::Function1<int, InGameUI>(this, &InGameUI::boosterBtnClick, 0), 0));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mLandscapePanel = ui->loadUI("ingame_ui", "InGameUI", nullptr, "default");
    }
    if (mLandscapePanel) {
        // The layout starts hidden, with its markers stopped, and is drawn only through render().
        mLandscapePanel->hideForcibly();
        mLandscapePanel->mDrawExplicitly = true;
        if (AE::ISceneNode* scene = sceneOfWidget(mLandscapePanel)) {
            scene->stopMarkers(false, true);
        }
    }
    if (names) {
        names->unregisterFunction("menuClick");
        names->unregisterFunction("boosterBtnClick");
    }
    mFiller = new GoalSlotFiller();
    // Must run before the booster panel and timer bar are built below, since they take the mPanel
    // and mTimerNode it sets.
    setOrientation(isPortraitTarget());
    mMenu = new IngameMenu(mOwner);
    mMenu->init();
    mScoreCounter = new RollingCounter();
    mBoosterPanel = new IngameBoosterPanel(mPanel);
    mTimerBar = new ProgressSlider(mTimerNode, false);
}

AE::ISceneNode* InGameUI::panelScene() const { return sceneOfWidget(mPanel); }

// Looks up the goals, timer and score nodes again in the chosen layout. The goals node starts
// hidden until onLevelLoaded fills it. If the panel is already shown, the booster bar is rebuilt
// on the new layout and its activation replayed from slot 0.
void InGameUI::setOrientation(bool portrait) {
    KX::UIWidget* panel = portrait ? mPortraitPanel : mLandscapePanel;
    if (!panel) {
        // No portrait layout exists: the landscape panel stays current.
        return;
    }
    mPanel = panel;
    AE::ISceneNode* scene = panelScene();
    mGoalsNode = childOf(scene, "goals");
    setNodeVisible(mGoalsNode, false);
    mTimerNode = childOf(scene, "timer");
    mScoreNode = childOf(scene, "score_value");
    if (mTimerNode) {
        if (AE::Marker* progress = mTimerNode->getMarker("progress")) {
            progress->stop(false);
        }
    }
    // The timer bar keeps its object and only moves to the new layout's node.
    if (mTimerBar) {
        mTimerBar->mScene = mTimerNode;
    }
    if (mShown && mBoosterPanel) {
        mBoosterPanel->mPanel = mPanel;
        mBoosterPanel->init();
        mBoosterPanel->playActivate(0);
        mPanel->showForcibly();
    }
    // Stays -1 until a layout is taken, and update compares against it each frame.
    mPortrait = portrait ? 1 : 0;
}

void InGameUI::onMessage(GameMessage& message) {
    if (message.mType != LevelStarted) {
        return;
    }
    onLevelLoaded();
    // The three timer warnings are re-armed so each level can sound them again.
    mWarned[0] = mWarned[1] = mWarned[2] = false;
    resetAdditionalGoal();
}

int InGameUI::additionalGoalPoints() const {
    // Gives 0 without a loader, and 0 hides the additional goal.
    return mGame && mGame->mLevelLoader ? mGame->mLevelLoader->mLevelInfo.mAdditionalGoalPoints : 0;
}

// Example: 3000 % 1000 is 0, so 3000 reads "3K"; 999 stays "999".
std::string InGameUI::formatPoints(int points) {
    // Shortened only to whole thousands: 2600 read as "2K" named a key 600 points short of the real one.
    return points < 1000 || points % 1000 != 0 ? formatSceneInt("%i", points) : formatSceneInt("%iK", points / 1000);
}

// The goal is shown only when the level has points for it and the current profile has not yet
// completed this level as a key level. The cap node is shown exactly when the goal is hidden. The
// text is set even while hidden.
void InGameUI::setupAdditionalGoal() {
    AE::ISceneNode* scene = panelScene();
    AE::ISceneNode* goal = childOf(scene, "additional_goal");
    if (!goal) {
        return;
    }
    const int points = additionalGoalPoints();
    bool completed = false;
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        if (Profile* profile = profiles->getCurrentProfile()) {
            const auto& done = profile->mGamePlayParams.mCompletedKeyLevelsList;
            completed = std::find(done.begin(), done.end(), mGame->getLevelName()) != done.end();
        }
    }
    const bool visible = points > 0 && !completed;
    goal->setVisible(visible);
    setSceneText(goal->findChild("agoal_text"), formatPoints(points));
    setNodeVisible(childOf(scene, "additional_goal_cap"), !visible);
}

// Goals are written into the "goals" children in goal order, and a slot is taken only when
// fillSlot returns true. With 3 slots and goals [score, collect A, collect B], if fillSlot rejects
// the score goal, A and B take slots 0 and 1 and the score target goes into slot 2.
void InGameUI::onLevelLoaded() {
    if (unlimited(mGame)) {
        // Only the landscape layout's goals panel is toggled here.
        setNodeVisible(childOf(sceneOfWidget(mLandscapePanel), "goals_panel"), false);
    } else {
        // An endless level before this one hid the goals.
        setNodeVisible(childOf(sceneOfWidget(mLandscapePanel), "goals_panel"), true);
        AE::ISceneNode* goals = childOf(panelScene(), "goals");
        mGoalsNode = goals;
        if (goals) {
            // Making the panel current hid the goals; left so, no goal would ever be seen.
            goals->setVisible(true);
            mFiller->resetSlots(goals);
            const size_t slots = goals->getChildren().size();
            size_t index = 0;
            if (const auto* list = goalsOf(mGame)) {
                for (const ILevelGoal* goal : *list) {
                    if (index >= slots) {
                        break;
                    }
                    if (mFiller->fillSlot(goals->getChildren()[index], goal)) {
                        ++index;
                    }
                }
            }
            // A level that ends on its score names the target in the next free slot: the score line alone
            // never told the player how far to go.
            if (const LevelGoalScoreNPoints* score = scoreGoalOf(mGame); score && index < slots) {
                GoalSlotFiller::showTarget(goals->getChildren()[index], score->getTypeName(),
                                           formatSceneInt("%i", score->mTarget));
                ++index;
            }
            // No caption over an empty column (a path level names no goal here).
            setNodeVisible(childOf(panelScene(), "goals_caption"), index > 0);
        }
        setupAdditionalGoal();
        // Fresh counters each level, so no roll state carries over from the last one.
        for (RollingCounter*& counter : mGoalCounters) {
            delete counter;
            counter = nullptr;
        }
        for (int i = 0; i < kGoalCounters; ++i) {
            mGoalCounters[i] = new RollingCounter();
        }
    }
    // Both values are set to 1, the value a run-out timer shows, until updateTimer computes a
    // target.
    if (mTimerBar) {
        mTimerBar->mValue = 1.0f;
        mTimerBar->mTarget = 1.0f;
    }
    // A timed level's last time stayed on the clock of the untimed levels after it.
    if (mTimerNode) {
        setSceneText(mTimerNode->findChild("label"), "");
    }
}

void InGameUI::resetAdditionalGoal() {
    mAdditionalGoalAchieved = false;
    if (AE::ISceneNode* goal = childOf(panelScene(), "additional_goal")) {
        if (AE::Marker* marker = goal->getMarker("additional_goal")) {
            marker->stop(false);
        }
    }
}

// Seconds are truncated: 125.9 gives "02 : 05".
std::string InGameUI::formatTimer(float remaining) {
    const int whole = static_cast<int>(remaining);
    return twoDigits(whole / 60) + " : " + twoDigits(whole % 60);
}

// The slot index advances for each goal that describe accepts, and that slot's counter rolls
// toward the goal's current count. The shown number is capped at required. For example, with
// required 10 and a roll at 12.3, the slot shows 10 and its checkbox appears. The checkbox is
// never hidden here. Slots past kGoalCounters advance but get no counter.
void InGameUI::updateGoals(float dt) {
    const auto* list = goalsOf(mGame);
    if (!list || !mGoalsNode || unlimited(mGame)) {
        return;
    }
    const size_t slots = mGoalsNode->getChildren().size();
    size_t index = 0;
    for (const ILevelGoal* goal : *list) {
        if (index >= slots) {
            break;
        }
        GoalSlotFiller::GoalView view;
        if (!GoalSlotFiller::describe(goal, view)) {
            continue;
        }
        RollingCounter* counter = index < kGoalCounters ? mGoalCounters[index] : nullptr;
        AE::ISceneNode* slot = mGoalsNode->getChildren()[index];
        ++index;
        if (!counter) {
            continue;
        }
        counter->setTarget(static_cast<float>(view.current), 0.0f);
        counter->update(dt);
        const int shown = std::min(static_cast<int>(counter->mShown), view.required);
        setSceneText(slot->findChild("text"), GoalSlotFiller::countText(view, shown));
        if (shown == view.required) {
            setNodeVisible(slot->findChild("checkbox"), true);
        }
    }
}

// The total comes from the first finish-in or play-for goal; with neither, total stays -1 and the
// bar sits at 0. Example: total 60 and played 45.2 give remaining 14.8, the label "00 : 14", a bar
// target of about 0.75 and a speed of 1.
void InGameUI::updateTimer(float dt) {
    if (!mTimerNode || !mGame || !mTimerBar) {
        return;
    }
    int total = -1;
    if (const auto* list = goalsOf(mGame)) {
        for (const ILevelGoal* goal : *list) {
            if (const auto* finish = dynamic_cast<const LevelGoalFinishInNSeconds*>(goal)) {
                total = finish->mTarget;
                break;
            }
            if (const auto* play = dynamic_cast<const LevelGoalPlayNSeconds*>(goal)) {
                total = play->mTarget;
                break;
            }
        }
    }
    const float played = mGame->mLevelStats ? mGame->mLevelStats->mPlayTime : 0.0f;
    float remaining = static_cast<float>(total) - played;
    if (total < 0) {
        mTimerBar->mValue = mTimerBar->mTarget = 0.0f;
        remaining = -1.0f;
    } else if (remaining < 0.0f) {
        // Run out: the bar shows its end, a fraction like every other value
        // it takes (the total in seconds would be far outside its range).
        mTimerBar->mValue = mTimerBar->mTarget = 1.0f;
        remaining = -1.0f;
    } else {
        AE::ISceneNode* label = mTimerNode->findChild("label");
        // Without a label node, neither the bar nor the warnings update this frame.
        if (!label) {
            return;
        }
        setSceneText(label, formatTimer(remaining));
        if (total > 0) {
            mTimerBar->mSpeed = static_cast<float>(total) / 60.0f;
            mTimerBar->mTarget = std::clamp(1.0f - remaining / static_cast<float>(total), 0.0f, 1.0f);
        }
    }
    mTimerBar->update(dt);
    // Each warning fires once per level as remaining falls to 4.5, 3 and 1.5 seconds. A remaining
    // of -1 (no timer, or run out) never warns. A frame that drops past several thresholds plays
    // the sound once for each of them.
    for (int i = 0; i < 3; ++i) {
        if (remaining >= 0.0f && remaining <= kWarnings[i] && !mWarned[i]) {
            mWarned[i] = true;
            if (KX::SoundManager* sound = KX::SoundManager::instance()) {
                sound->playSound("time_warning_sound");
            }
        }
    }
}

// Plays the achieved marker once, on the first frame the total score reaches the points.
// resetAdditionalGoal re-arms it for the next level.
void InGameUI::updateAdditionalGoal() {
    const int points = additionalGoalPoints();
    if (mAdditionalGoalAchieved || points <= 0 || !mGame || !mGame->mLevelStats ||
        mGame->mLevelStats->mTotalScore < points) {
        return;
    }
    if (AE::ISceneNode* goal = childOf(panelScene(), "additional_goal")) {
        if (AE::Marker* marker = goal->getMarker("additional_goal_achieved")) {
            marker->play(true);
        }
    }
    mAdditionalGoalAchieved = true;
}

void InGameUI::updateScore(float dt, bool finished) {
    if (!mScoreNode || !mScoreCounter || !mGame || !mGame->mLevelStats) {
        return;
    }
    mScoreCounter->setTarget(static_cast<float>(mGame->mLevelStats->mTotalScore), 0.0f);
    // A finished roll jumps straight to the target instead of rolling.
    if (finished) {
        mScoreCounter->finish();
    } else {
        mScoreCounter->update(dt);
    }
    setSceneText(mScoreNode, formatSceneInt("%i", static_cast<int>(mScoreCounter->mShown)));
}

void InGameUI::showFinalScore() { updateScore(0.0f, true); }

// The layout switch comes first, so the updates below write to the nodes of the layout that is
// rendered.
void InGameUI::update(float dt) {
    const bool portrait = isPortraitTarget();
    if (mPortrait != (portrait ? 1 : 0)) {
        setOrientation(portrait);
    }
    updateGoals(dt);
    updateTimer(dt);
    updateScore(dt, false);
    updateAdditionalGoal();
    if (mBoosterPanel) {
        mBoosterPanel->update(dt);
    }
}

void InGameUI::show() {
    // The other layout is the one not current. Its show marker is finished rather than played.
    KX::UIWidget* other = mPanel == mLandscapePanel ? mPortraitPanel : mLandscapePanel;
    if (AE::ISceneNode* scene = panelScene()) {
        if (AE::Marker* marker = scene->getMarker("show")) {
            marker->play(true);
        }
    }
    if (AE::ISceneNode* scene = sceneOfWidget(other)) {
        if (AE::Marker* marker = scene->findMarker("show")) {
            marker->finish();
        }
    }
}

// Stops markers on both layouts, since either may be current.
void InGameUI::hide() {
    if (AE::ISceneNode* scene = sceneOfWidget(mLandscapePanel)) {
        scene->stopMarkers(true, true);
    }
    if (AE::ISceneNode* scene = sceneOfWidget(mPortraitPanel)) {
        scene->stopMarkers(true, true);
    }
}

// Acts only while playing: it pauses the level mode and opens the menu widget.
void InGameUI::menuClick() {
    if (!mGame || mGame->getFlowState() != Match3GameExtension::Playing) {
        return;
    }
    if (mGame->mLevelMode) {
        mGame->mLevelMode->mPaused = 1;
    }
    if (mMenu && mMenu->mWidget) {
        mMenu->mWidget->show();
    }
}

// Ignored outside play or without a booster bar.
void InGameUI::boosterBtnClick(int slot) {
    if (!mGame || mGame->getFlowState() != Match3GameExtension::Playing || !mBoosterPanel) {
        return;
    }
    mBoosterPanel->onButtonClick(slot);
}

// Only the current layout is drawn.
void InGameUI::render() {
    if (mPanel) {
        mPanel->render(true);
    }
}

} // namespace M3
