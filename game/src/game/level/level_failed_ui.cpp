/*
 * Builds and runs the window shown when a level ends without a win, or ends in an unlimited mode.
 * init must run first. It wires the two buttons by name, loads one of two layouts and leaves the
 * window hidden. It also prepares a stopped "time is up" banner and a goal slot filler. update
 * then advances the banner and leaves the timed showing to showEndWindowWhenDue. Restart hides the
 * window and banner and asks the owner for the start window; the map button and any outside click
 * both request the map state.
 */
#include "game/level/level_failed_ui.h"

#include "function.h"
#include "game/core/level_mode.h"
#include "game/level/end_window_helpers.h"
#include "game/level/goal_slot_filler.h"
#include "game/level/ingame_interface.h"
#include "game/level/match3_game_extension.h"
#include "game/widgets/hide_callback_component.h"
#include "game/widgets/widget_component_helpers.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace M3 {

LevelFailedUI::LevelFailedUI(IngameInterface* owner, Match3GameExtension* game) : mOwner(owner), mGame(game) {}

// The widget is handed back to the UI manager rather than deleted here, while the banner scene and
// the filler are owned by this object.
LevelFailedUI::~LevelFailedUI() {
    if (mWidget) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWidget);
        }
    }
    delete mTimeIsUpScene;
    delete mFiller;
}

void LevelFailedUI::init() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        // The names exist only around the loadUI call, so the layout can bind its buttons to these
        // methods while it is built. Afterwards they are removed and cannot catch buttons of other
        // windows.
        names->registerFunction("btnToMapPushed", new KX::LexBinder<LevelFailedUI>(new KX::Function<LevelFailedUI>(
                                                      this, &LevelFailedUI::btnToMapPushed)));
        names->registerFunction("btnRestartPushed", new KX::LexBinder<LevelFailedUI>(new KX::Function<LevelFailedUI>(
                                                        this, &LevelFailedUI::btnRestartPushed)));
    }
    // A missing game or level mode counts as limited, which picks the ordinary "LevelFailedWnd"
    // layout.
    const bool unlimited = mGame && mGame->mLevelMode && mGame->mLevelMode->mUnlimited;
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWidget = ui->loadUI("level_failed_ui_ui", unlimited ? "UnlimitedLevelFailedWnd" : "LevelFailedWnd", nullptr,
                             "default");
    }
    if (names) {
        names->unregisterFunction("btnToMapPushed");
        names->unregisterFunction("btnRestartPushed");
    }
    if (mWidget) {
        // The window starts hidden and waits for its delayed showing.
        mWidget->hideForcibly();
    }
    mScene = sceneOfWidget(mWidget);
    mTimeIsUpScene = AE::loadScene("time_is_up_xml");
    if (mTimeIsUpScene) {
        // Stopped right after loading so the banner does not play before it is triggered.
        mTimeIsUpScene->stop(true);
    }
    mFiller = new GoalSlotFiller();
    std::vector<HideCallbackComponent*> hideCallbacks;
    findHideCallbacks(mWidget, hideCallbacks);
    for (HideCallbackComponent* component : hideCallbacks) {
        // Each hide-callback component gets its own Function, so clicking outside the window acts
        // like the map button.
        component->setOnHiddenByOutsideClick(new KX::Function<LevelFailedUI>(this, &LevelFailedUI::btnToMapPushed));
    }
}

void LevelFailedUI::update(float dt) {
    if (mTimeIsUpScene) {
        mTimeIsUpScene->update(dt);
    }
    // The banner is advanced first, then the whole object is passed on with dt for the timed
    // showing.
    showEndWindowWhenDue(*this, dt);
}

void LevelFailedUI::btnToMapPushed() { requestMapState(); }

void LevelFailedUI::btnRestartPushed() {
    if (mWidget) {
        mWidget->hide();
    }
    // The banner goes with the window: the start window follows in its place.
    if (mTimeIsUpScene) {
        mTimeIsUpScene->stop(true);
        mTimeIsUpScene->setVisible(false);
    }
    if (mOwner) {
        mOwner->showStartLevelWindow();
    }
}

} // namespace M3
