/*
 * Shows a window of newly unlocked items, one scene node per unlock flag, and hands the flags back
 * to its owner when it closes. The constructor registers the OK handler name around loadUI, starts
 * the window hidden, and hooks any HideCallbackComponent so an outside click takes the same close
 * path. show copies the flags, sets each listed node visible when its flag is non-zero, and shows
 * the window. onClosed starts the dynamite lesson when that flag is set, then calls the owner's
 * member function with the flags.
 */
#include "game/screens/entity_unlock_wnd.h"

#include "game/screens/tutorial.h"

#include "game/widgets/hide_callback_component.h"
#include "game/screens/level_selection_menu.h"
#include "game/widgets/widget_component_helpers.h"

#include "function.h"
#include "scene/scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <cstring>

namespace M3 {

namespace {
const char* const kOkName = "btnOkPressed";
// The dynamite bonus comes with a lesson on how to fire it.
const int kDynamiteFlag = 7;
}

// Maps scene node names to flag indices; indices 13 to 16 have no node, and every index is below
// kFlagCount.
const EntityUnlockWnd::FlagNode EntityUnlockWnd::kNodes[kNodeCount] = {
    {"red_totem", 0},
    {"green_totem", 1},
    {"blue_totem", 2},
    {"orange_totem", 3},
    {"yellow_totem", 4},
    {"purple_totem", 5},
    {"white_totem", 6},
    {"dynamite_bonus", 7},
    {"coins_bonus", 8},
    {"available_moves_bonus", 9},
    {"lightning_bonus", 10},
    {"time_bonus", 11},
    {"color_bomb_bonus", 12},
    {"rush_mode_booster", 17},
    {"crystals_count_booster", 18},
    {"crystal_points_booster", 19},
    {"time_booster", 20},
    {"bomb_booster", 21},
    {"rush_mode_activator_booster", 22},
    {"crystal_collector_booster", 23},
};

EntityUnlockWnd::EntityUnlockWnd() {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        names->registerFunction(
            kOkName, new KX::LexBinder<EntityUnlockWnd>(new KX::Function<EntityUnlockWnd>(this, &EntityUnlockWnd::btnOkPressed)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI("entity_unlock_ui", "EntityUnlockWnd", nullptr, "default");
    }
    if (mWindow) {
        // Hidden at once, so the window stays out of view until show.
        mWindow->hideForcibly();
    }
    if (names) {
        names->unregisterFunction(kOkName);
    }
    if (!mWindow) {
        return;
    }
    // Any HideCallbackComponent on the window gets onClosed, so a click outside closes it the same
    // way as OK.
    for (KX::UIWidgetComponent* component : mWindow->mComponents) {
        if (component && std::strcmp(component->getName(), "HideCallbackComponent") == 0) {
            static_cast<HideCallbackComponent*>(component)->setOnHiddenByOutsideClick(
                new KX::Function<EntityUnlockWnd>(this, &EntityUnlockWnd::onClosed));
        }
    }
}

EntityUnlockWnd::~EntityUnlockWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
}

void EntityUnlockWnd::show(LevelSelectionMenu* owner, const unsigned char* flags, CloseAction close) {
    mOwner = owner;
    mCloseAction = close;
    for (int i = 0; i < kFlagCount; ++i) {
        // The flags are copied, so the caller's buffer need not outlive the window; a null buffer
        // clears every flag.
        mFlags[i] = flags ? flags[i] : 0;
    }
    AE::ISceneNode* scene = sceneOfWidget(mWindow);
    if (scene) {
        for (const FlagNode& entry : kNodes) {
            if (AE::ISceneNode* node = scene->findChild(entry.mName)) {
                node->setVisible(mFlags[entry.mFlag] != 0);
            }
        }
    }
    if (mWindow) {
        mWindow->show();
    }
}

void EntityUnlockWnd::btnOkPressed() {
    if (mWindow) {
        mWindow->hide();
    }
    onClosed();
}

void EntityUnlockWnd::onClosed() {
    if (mFlags[kDynamiteFlag]) {
        if (Tutorial* tutorial = Tutorial::instance()) {
            tutorial->startLessonById(1017);
        }
    }
    // Owner and action are cleared before the call, so a second close does nothing, and a callback
    // that calls show again keeps its new owner and action.
    LevelSelectionMenu* owner = mOwner;
    CloseAction close = mCloseAction;
    mOwner = nullptr;
    mCloseAction = nullptr;
    if (owner && close) {
        (owner->*close)(mFlags);
    }
}

} // namespace M3
