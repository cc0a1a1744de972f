/*
 * Runs the booster bar of the in-game panel. Each button slot takes the booster kind the current
 * profile chose for it, looked up by name in the level's powerups. init shows the buttons of
 * filled slots. playActivate and update then play an "activate" marker on each slot whose booster
 * starts with the level, one slot at a time about a second apart. A click spends a slot's booster
 * once, and update keeps each button's enabled state in step with whether its booster is spent or
 * started with the level.
 */
#include "game/level/ingame_booster_panel.h"

#include "game/level/level_add_ons.h"
#include "game/shell/tutorial_hooks.h"
#include "game/widgets/scene_text.h"
#include "game/widgets/widget_component_helpers.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_widget.h"

namespace M3 {

// The index is the kind stored in a profile slot. Any value outside 0..6, such as the -1 used when
// there is no profile, gives null.
const char* IngameBoosterPanel::boosterName(int kind) {
    static const char* const kNames[] = {"RushModeBooster",          "CrystalsCountBooster", "CrystalPointsBooster",
                                         "TimeBooster",              "BombBooster",          "RushModeActivatorBooster",
                                         "CrystalCollectorBooster"};
    return kind >= 0 && kind < 7 ? kNames[kind] : nullptr;
}

namespace {

bool startsWithLevel(const IBooster* booster) {
    ILevelPowerups* powerups = levelAddOns().powerups;
    return powerups && powerups->startsWithLevel(booster);
}

} // namespace

IngameBoosterPanel::IngameBoosterPanel(KX::UIWidget* panel) : mPanel(panel) {
    mBoosterNode = childOf(sceneOfWidget(panel), "booster_panel");
}

// Hides every button and re-enables disabled ones, so a slot left empty shows no button.
void IngameBoosterPanel::resetButtons() {
    if (!mPanel) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (KX::UIWidget* button = mPanel->findChild(formatSceneInt("booster_%i_btn", i))) {
            button->setVisible(false);
            if (!button->mEnabled) {
                button->enable();
            }
        }
    }
}

void IngameBoosterPanel::init() {
    if (!mPanel || !mBoosterNode) {
        return;
    }
    resetButtons();
    TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance();
    Profile* profile = profiles ? profiles->getCurrentProfile() : nullptr;
    // A slot whose kind finds no booster is skipped, and its button stays hidden by resetButtons.
    for (int i = 0; i < kSlots; ++i) {
        const int kind = profile ? profile->mGamePlayParams.mBoosterSlots[i] : -1;
        ILevelPowerups* powerups = levelAddOns().powerups;
        IBooster* booster = powerups && boosterName(kind) ? powerups->findBooster(boosterName(kind)) : nullptr;
        if (!booster) {
            continue;
        }
        mSlots[i].used = false;
        mSlots[i].kind = kind;
        mSlots[i].booster = booster;
        mSlots[i].button = mPanel->findChild(formatSceneInt("booster_%i_btn", i));
        if (mSlots[i].button) {
            mSlots[i].button->setVisible(true);
        }
        showIcons(true, i);
    }
}

// Shows one icon set and hides the other. Inside the shown set, only the child named for the
// slot's kind is made visible: kind 4 shows "booster4".
void IngameBoosterPanel::showIcons(bool enabled, int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    AE::ISceneNode* scene = sceneOfWidget(mSlots[slot].button);
    AE::ISceneNode* chosen = childOf(scene, enabled ? "icons" : "disabled_icons");
    setSubtreeVisible(childOf(scene, enabled ? "disabled_icons" : "icons"), false);
    if (!chosen) {
        return;
    }
    // The set a used slot hid comes back, or the next booster in the slot would show no icon.
    chosen->setVisible(true);
    for (AE::ISceneNode* child : chosen->getChildren()) {
        setSubtreeVisible(child, false);
    }
    if (mSlots[slot].kind >= 0) {
        setNodeVisible(chosen->findChild(formatSceneInt("booster%i", mSlots[slot].kind)), true);
    }
}

// Starts the activation on the first slot from firstSlot onward whose booster starts with the
// level, then returns. Nothing new starts while an activation is showing, and update moves on to
// the following slot.
void IngameBoosterPanel::playActivate(int firstSlot) {
    for (int i = firstSlot < 0 ? 0 : firstSlot; i < kSlots; ++i) {
        const Slot& slot = mSlots[i];
        if (!slot.booster || !startsWithLevel(slot.booster) || !slot.button || mActivationShowing) {
            continue;
        }
        mActivationShowing = true;
        if (AE::ISceneNode* scene = sceneOfWidget(slot.button)) {
            mActivationSlot = i;
            if (AE::Marker* activate = scene->getMarker("activate")) {
                activate->play(true);
            }
        }
        return;
    }
}

void IngameBoosterPanel::onButtonClick(int index) {
    // The lesson that points at the booster bar ends with the click.
    if (TutorialHooks* tutorial = TutorialHooks::current()) {
        tutorial->finishCurrentLessonIf({1016});
    }
    if (index < 0 || index >= kSlots) {
        return;
    }
    Slot& slot = mSlots[index];
    // A booster that cannot act now is not used up: the player keeps what
    // was paid for.
    ILevelPowerups* powerups = levelAddOns().powerups;
    if (slot.used || !slot.booster || !powerups || powerups->startsWithLevel(slot.booster) ||
        !powerups->canActivate(slot.booster)) {
        return;
    }
    // The slot is disabled and marked used before the profile loses the booster, so a repeated
    // click stops at the used test.
    if (slot.button) {
        slot.button->disable();
    }
    slot.used = true;
    showIcons(false, index);
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        if (Profile* profile = profiles->getCurrentProfile()) {
            removeSelectedBooster(profile->mGamePlayParams, slot.kind);
        }
    }
    powerups->activateBooster(slot.booster);
}

// Runs only while the panel is shown. A button ends up enabled exactly when its booster is neither
// spent nor started with the level.
void IngameBoosterPanel::updateButtons() {
    if (!mPanel || !mPanel->mShown) {
        return;
    }
    for (Slot& slot : mSlots) {
        if (!slot.booster || !slot.button) {
            continue;
        }
        const bool used = startsWithLevel(slot.booster) || slot.used;
        if (used && slot.button->mEnabled) {
            slot.button->disable();
        } else if (!used && !slot.button->mEnabled) {
            slot.button->enable();
        }
    }
}

// After one second of an activation the next slot is tried. If playActivate finds none left, the
// showing simply ends with the flag false.
void IngameBoosterPanel::update(float dt) {
    updateButtons();
    if (!mActivationShowing) {
        return;
    }
    mActivationTimer += dt;
    if (mActivationTimer >= 1.0f) {
        ++mActivationSlot;
        mActivationTimer = 0.0f;
        mActivationShowing = false;
        if (mActivationSlot < kSlots) {
            playActivate(mActivationSlot);
        }
    }
}

} // namespace M3
