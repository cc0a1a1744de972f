/*
 * Drives a button's idle and click markers from its parent's scene: load finds both markers, a
 * press starts the click, and update restarts idle once neither is running.
 */
#include "game/screens/animation_button.h"

#include "game/widgets/widget_component_helpers.h"
#include "lua_script_2.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_state.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {

bool isRunning(const AE::Marker* marker) { return marker && marker->mState == AE::Marker::Playing; }

} // namespace

void AnimationButton::load(KX::LuaScript& script) {
    std::string clickName;
    std::string idleName;
    script.getString("clickMarker", &clickName);
    script.getString("idleMarker", &idleName);
    AE::ISceneNode* scene = sceneOfParent(mWidget);
    if (!scene) {
        return;
    }
    // The whole scene is stopped before the markers are looked up, and both markers then stay
    // stopped until the button is shown.
    scene->stop(true);
    mClickMarker = scene->getMarker(clickName);
    mIdleMarker = scene->getMarker(idleName);
    stopBoth();
}

void AnimationButton::stopBoth() {
    if (mClickMarker) {
        mClickMarker->stop(true);
    }
    if (mIdleMarker) {
        mIdleMarker->stop(true);
    }
}

void AnimationButton::onStateChanged(KX::UIState* state) {
    // A state reported twice in a row is ignored, so it cannot replay the click. Only onPress and
    // onHide act; any other state is just recorded.
    if (!state || state->getName() == mLastStateName) {
        return;
    }
    const std::string& name = state->getName();
    if (name == "onPress") {
        if (mIdleMarker) {
            mIdleMarker->stop(true);
        }
        if (mClickMarker) {
            mClickMarker->play(true);
        }
    } else if (name == "onHide") {
        stopBoth();
    }
    mLastStateName = name;
}

void AnimationButton::onShow() {
    if (mIdleMarker) {
        mIdleMarker->play(true);
    }
}

void AnimationButton::reset() {
    if (mWidget && mWidget->mParent) {
        mWidget->mParent->setState("onIdle");
    }
    stopBoth();
}

void AnimationButton::onHide() { reset(); }

void AnimationButton::onHideForcibly() { reset(); }

void AnimationButton::update(float dt) {
    (void)dt;
    if (!mClickMarker || !mIdleMarker || !mWidget) {
        return;
    }
    // A hidden button keeps both markers stopped. When neither is running, e.g. after a click
    // finishes, idle plays again.
    if (!mWidget->mShown) {
        stopBoth();
        return;
    }
    if (!isRunning(mClickMarker) && !isRunning(mIdleMarker)) {
        // Continues the idle loop where it was.
        mIdleMarker->play(false);
    }
}

} // namespace M3
