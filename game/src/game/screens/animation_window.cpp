#include "game/screens/animation_window.h"

#include "game/widgets/widget_component_helpers.h"
#include "lua_script_2.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "ui/ui_widget.h"

namespace M3 {

namespace {

bool isRunning(const AE::Marker* marker) { return marker && marker->mState == AE::Marker::Playing; }

} // namespace

void AnimationWindow::load(KX::LuaScript& script) {
    script.getString("showMarker", &mShowMarkerName);
    script.getString("hideMarker", &mHideMarkerName);
    AE::ISceneNode* scene = sceneOfWidget(mWidget);
    if (!scene) {
        return;
    }
    mShowMarker = scene->getMarker(mShowMarkerName);
    mHideMarker = scene->getMarker(mHideMarkerName);
    if (mShowMarker) {
        mShowMarker->stop(true);
    }
    if (mHideMarker) {
        mHideMarker->stop(true);
    }
}

void AnimationWindow::onShow() {
    if (isRunning(mShowMarker)) {
        return;
    }
    if (mShowMarker && !isRunning(mHideMarker)) {
        mShowMarker->play(true);
    }
}

void AnimationWindow::startHide() {
    // Without a hide animation there is nothing to wait for: the widget's
    // own hide goes on, so the window cannot stay up for good.
    if (!mHideMarker || !mWidget || isRunning(mHideMarker)) {
        return;
    }
    if (isRunning(mShowMarker)) {
        // Still coming in: the hide is refused.
        mWidget->setState("onIdle");
        return;
    }
    mHideMarker->play(true);
    if (!mHidePending) {
        // The widget's own fade would hide it before the animation ends.
        mWidget->setState("onIdle");
        mHidePending = true;
    }
}

void AnimationWindow::onHide() { startHide(); }

void AnimationWindow::onHideOnOutsideClick() { startHide(); }

void AnimationWindow::update(float dt) {
    (void)dt;
    if (mHidePending && mWidget && !isRunning(mHideMarker)) {
        mHidePending = false;
        mWidget->hideForcibly();
    }
}

void AnimationWindow::onHideForcibly() {
    if (mShowMarker) {
        mShowMarker->stop(true);
        mShowMarker->setTime(0.0f);
    }
    if (mHideMarker) {
        const float end = mHideMarker->getSpanTime();
        if (end > 0.0f) {
            mHideMarker->setTime(end);
        }
    }
}

} // namespace M3
