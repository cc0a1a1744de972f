#include "game/level/ingame_booster_panel.h"

#include "game/screens/scene_text.h"
#include "game/screens/widget_component_helpers.h"
#include "game/shell/profile.h"
#include "game/shell/tolvaro_profile_system.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_widget.h"

namespace M3 {

const char* IngameBoosterPanel::boosterName(int kind) {
    static const char* const kNames[] = {"RushModeBooster",          "CrystalsCountBooster", "CrystalPointsBooster",
                                         "TimeBooster",              "BombBooster",          "RushModeActivatorBooster",
                                         "CrystalCollectorBooster"};
    return kind >= 0 && kind < 7 ? kNames[kind] : nullptr;
}

IngameBoosterPanel::IngameBoosterPanel(KX::UIWidget* panel) : mPanel(panel) {
    mBoosterNode = childOf(sceneOfWidget(panel), "booster_panel");
}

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
    for (int i = 0; i < kSlots; ++i) {
        mSlots[i] = Slot();
        const int kind = profile ? profile->mGamePlayParams.mBoosterSlots[i] : -1;
        if (!boosterName(kind)) {
            continue;
        }
        mSlots[i].kind = kind;
        mSlots[i].button = mPanel->findChild(formatSceneInt("booster_%i_btn", i));
        if (mSlots[i].button) {
            mSlots[i].button->setVisible(true);
        }
        showIcons(true, i);
    }
}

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
    chosen->setVisible(true);
    for (AE::ISceneNode* child : chosen->getChildren()) {
        setSubtreeVisible(child, false);
    }
    if (mSlots[slot].kind >= 0) {
        setNodeVisible(chosen->findChild(formatSceneInt("booster%i", mSlots[slot].kind)), true);
    }
}

void IngameBoosterPanel::playActivate(int firstSlot) {
    for (int i = firstSlot < 0 ? 0 : firstSlot; i < kSlots; ++i) {
        const Slot& slot = mSlots[i];
        if (!slot.hasBooster || !slot.startsWithLevel || !slot.button || mActivationShowing) {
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
    if (index < 0 || index >= kSlots) {
        return;
    }
    Slot& slot = mSlots[index];
    // A slot without a booster object (the booster system does not hold the
    // boosters yet) is not used up: the player keeps what was paid for.
    if (slot.used || !slot.hasBooster || slot.startsWithLevel) {
        return;
    }
    if (slot.button) {
        slot.button->disable();
    }
    slot.used = true;
    showIcons(false, index);
    if (TolvaroProfileSystem* profiles = TolvaroProfileSystem::instance()) {
        if (Profile* profile = profiles->getCurrentProfile()) {
            for (int& kind : profile->mGamePlayParams.mBoosterSlots) {
                if (kind == slot.kind) {
                    kind = -1;
                    break;
                }
            }
        }
    }
}

void IngameBoosterPanel::updateButtons() {
    if (!mPanel || !mPanel->mShown) {
        return;
    }
    for (Slot& slot : mSlots) {
        if (!slot.hasBooster || !slot.button) {
            continue;
        }
        const bool used = slot.startsWithLevel || slot.used;
        if (used && slot.button->mEnabled) {
            slot.button->disable();
        } else if (!used && !slot.button->mEnabled) {
            slot.button->enable();
        }
    }
}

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
