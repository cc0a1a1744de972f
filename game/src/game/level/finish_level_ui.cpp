/*
 * Builds and runs the level-finished window. init loads the layout with its continue handler, the
 * level-complete scene and the goal filler. awardKey grants the extra-goal key and shows its
 * panel, and showKeys animates the key slots. update drives the delayed show, and continue pays
 * the key bounty when the keys are full before asking for the map. init must run first, because it
 * sets the game and the filler that the other methods use.
 */
#include "game/level/finish_level_ui.h"

#include "function.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_stats.h"
#include "game/level/end_window_helpers.h"
#include "game/level/goal_slot_filler.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/widgets/hide_callback_component.h"
#include "game/widgets/scene_text.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>

namespace M3 {

namespace {

Profile* currentProfile() {
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    return profiles ? profiles->getCurrentProfile() : nullptr;
}

void playMarker(AE::ISceneNode* node, const char* name) {
    if (!node) {
        return;
    }
    if (AE::Marker* marker = node->getMarker(name)) {
        marker->play(true);
    }
}

} // namespace

FinishLevelUI::FinishLevelUI(IngameInterface* owner) : mOwner(owner) {}

// The widget goes back to the UI manager; the level-complete scene and the filler are owned here
// and deleted.
FinishLevelUI::~FinishLevelUI() {
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        }
    }
    delete mLevelCompleteScene;
    delete mFiller;
}

void FinishLevelUI::init() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The handler is registered only while the layout loads, so its continue button binds to
        // this window.
        names->registerFunction("btnContinuePressed", new KX::LexBinder<FinishLevelUI>(new KX::Function<FinishLevelUI>(
                                                          this, &FinishLevelUI::btnContinuePressed)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("finish_level_ui_ui", "FinishLevelWnd", nullptr, "default");
    }
    mScene = sceneOfWidget(mWidget);
    mScoreText = childOf(mScene, "score_text");
    if (mScene) {
        // The scene starts stopped and the widget hidden, until the delayed show.
        mScene->stop(true);
    }
    if (mWidget) {
        mWidget->hideForcibly();
    }
    if (names) {
        names->unregisterFunction("btnContinuePressed");
    }
    mLevelCompleteScene = AE::loadScene("level_complete_xml");
    if (mLevelCompleteScene) {
        mLevelCompleteScene->stop(true);
    }
    std::vector<HideCallbackComponent*> hideCallbacks;
    findHideCallbacks(mWidget, hideCallbacks);
    // Hiding the window by clicking outside it continues the same way the button does.
    for (HideCallbackComponent* component : hideCallbacks) {
        component->setOnHiddenByOutsideClick(new KX::Function<FinishLevelUI>(this, &FinishLevelUI::btnContinuePressed));
    }
    mFiller = new GoalSlotFiller();
    // The game is taken after loading; with no owner it stays null, so awardKey and showKeys do
    // nothing.
    mGame = mOwner ? mOwner->mGame : nullptr;
}

bool FinishLevelUI::awardKey() {
    Profile* profile = currentProfile();
    if (!mGame || !profile) {
        return false;
    }
    ProfileGameplayParams& params = profile->mGamePlayParams;
    // A level with no extra-goal points (0) shows no panel and awards nothing.
    const int points = mGame->mLevelLoader ? mGame->mLevelLoader->mLevelInfo.mAdditionalGoalPoints : 0;
    const int score = mGame->mLevelStats ? mGame->mLevelStats->mTotalScore : 0;
    const std::string& name = mGame->getLevelName();
    const bool completedBefore = std::find(params.mCompletedKeyLevelsList.begin(), params.mCompletedKeyLevelsList.end(),
                                           name) != params.mCompletedKeyLevelsList.end();

    AE::ISceneNode* panel = childOf(mScene, "additional_goal_panel");
    setNodeVisible(panel, points != 0);
    // The panel lights when the score reaches the goal or the key was won before; the check and
    // failed icons follow only this play's score.
    setNodeVisible(childOf(panel, "enable"), score >= points || completedBefore);
    setSceneText(childOf(panel, "text"), formatSceneInt("%i", points));
    setNodeVisible(childOf(panel, "check_icon"), score >= points);
    setNodeVisible(childOf(panel, "failed_icon"), score < points);

    // Example: with goal 5000, score 6200 and the level not yet in the list, the level is recorded
    // and a key is added; replaying it returns false.
    if (points == 0 || completedBefore || score < points) {
        return false;
    }
    // A full row stays full: the bounty is paid on continue.
    params.mCompletedKeyLevelsList.push_back(name);
    // The level is recorded even when the count is already at kMaxKeys, and the count never goes
    // above it.
    if (params.mKeyCount < kMaxKeys) {
        ++params.mKeyCount;
    }
    if (KiesBountyHelper* bounty = KiesBountyHelper::instance()) {
        bounty->refreshKeyLevels();
    }
    return true;
}

void FinishLevelUI::showKeys(bool keyAwarded) {
    Profile* profile = currentProfile();
    AE::ISceneNode* keys = childOf(mScene, "kies");
    AE::ISceneNode* icons = childOf(mScene, "kies_icon");
    if (!profile || !mGame || !keys || !icons) {
        return;
    }
    const int count = profile->mGamePlayParams.mKeyCount;
    const bool hasGoal = mGame->mLevelLoader && mGame->mLevelLoader->mLevelInfo.mAdditionalGoalPoints != 0;
    // A key just won is held back from the icons, since its slot shows it arriving: with 3 keys
    // after an award, icons 0 and 1 show and slot 2 plays show_key.
    const int iconLimit = keyAwarded ? count - 1 : count;
    // The box opens only when this award fills the keys to kMaxKeys.
    playMarker(mScene, keyAwarded && count == kMaxKeys ? "open_box" : "close_box");

    icons->setVisible(true);
    const auto& iconChildren = icons->getChildren();
    for (size_t i = 0; i < iconChildren.size(); ++i) {
        setNodeVisible(iconChildren[i]->findChild("key"), hasGoal && static_cast<int>(i) < iconLimit);
    }
    // Without an award, only slot 0 shows, locked.
    const int shownSlot = keyAwarded ? count - 1 : 0;
    const auto& slots = keys->getChildren();
    for (size_t i = 0; i < slots.size(); ++i) {
        AE::ISceneNode* slot = slots[i];
        if (static_cast<int>(i) != shownSlot) {
            slot->setVisible(false);
            continue;
        }
        slot->setVisible(hasGoal);
        playMarker(slot, "lock");
        if (keyAwarded) {
            playMarker(slot, "show_key");
        }
    }
}

void FinishLevelUI::update(float dt) {
    // The level-complete scene advances every frame.
    if (mLevelCompleteScene) {
        mLevelCompleteScene->update(dt);
    }
    showEndWindowWhenDue(*this, dt);
}

void FinishLevelUI::btnContinuePressed() {
    Profile* profile = currentProfile();
    // With full keys the bounty is paid before leaving; requestMapState then does nothing if a
    // switch is already pending.
    if (profile && profile->mGamePlayParams.mKeyCount >= kMaxKeys) {
        if (KiesBountyHelper* bounty = KiesBountyHelper::instance()) {
            bounty->takeKeysBounty();
        }
    }
    requestMapState();
}

} // namespace M3
