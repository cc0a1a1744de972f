/*
 * Tracks a slider value in [0, 1]. layout measures the "bk" child's world rectangle inset by
 * margins, onInput turns a drag inside it into a target, and update eases the shown value toward
 * that target and sets the "progress" marker's time to match.
 */
#include "game/screens/progress_slider.h"

#include "game/shell/app_input_event.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

#include <algorithm>
#include <cmath>

namespace M3 {

void ProgressSlider::layout() {
    AE::ISceneNode* track = mScene ? mScene->findChild("bk") : nullptr;
    if (!track) {
        return;
    }
    const KX::Vector2<float> size = track->getSize();
    const KX::Matrix3& world = track->mWorldMatrix;
    // The length of each matrix row gives the world scale, so a scaled or rotated track is
    // measured at its drawn size: width 200 at scale 0.5 with margins of 10 gives a track length
    // of 80.
    const float scaleX = std::sqrt(world.m[0][0] * world.m[0][0] + world.m[0][1] * world.m[0][1]);
    const float scaleY = std::sqrt(world.m[1][0] * world.m[1][0] + world.m[1][1] * world.m[1][1]);
    const KX::Vector2<float> at = track->mWorldPosition;
    mTrackStart[0] = at.x + mMargins[0];
    mTrackStart[1] = at.y + mMargins[1];
    mTrackEnd[0] = at.x + size.x * scaleX - mMargins[2];
    mTrackEnd[1] = at.y + size.y * scaleY - mMargins[3];
    const int axis = mVertical ? 1 : 0;
    mTrackLength = mTrackEnd[axis] - mTrackStart[axis];
}

int ProgressSlider::onInput(const AppInputEvent& event) {
    if (!mEnabled) {
        return 0;
    }
    const float x = float(event.mCursor.x);
    const float y = float(event.mCursor.y);
    if (event.mLeftPressed) {
        // Decided only on the press, so holding the button after a press outside the track never
        // drags.
        mDragging = x >= mTrackStart[0] && x <= mTrackEnd[0] && y >= mTrackStart[1] && y <= mTrackEnd[1];
    }
    if (event.mLeftDown && mDragging) {
        const int axis = mVertical ? 1 : 0;
        const float along = (axis ? y : x) - mTrackStart[axis];
        // A track no longer than its margins has no span to move along.
        float value = mTrackLength > 0.0f ? along / mTrackLength : 0.0f;
        mTarget = std::clamp(value, 0.0f, 1.0f);
        return 1;
    }
    if (event.mLeftReleased) {
        mDragging = false;
    }
    return 0;
}

void ProgressSlider::update(float dt) {
    layout();
    const float diff = mTarget - mValue;
    const float step = mSpeed * dt;
    // The value moves at most mSpeed·dt per update: at speed 5 and dt 0.016 a step is 0.08, so a
    // gap of 0.05 snaps straight to the target.
    if (std::fabs(diff) >= step) {
        mValue += diff > 0.0f ? step : -step;
    } else {
        mValue = mTarget;
    }
    if (!mScene) {
        return;
    }
    if (AE::Marker* progress = mScene->findMarker("progress")) {
        progress->setTime(mValue * progress->getDuration());
    }
}

} // namespace M3
