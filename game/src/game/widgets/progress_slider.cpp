/*
 * Measures the slider's track from the scene's "bk" child and eases mValue toward mTarget. It also
 * maps the value onto the time of the "progress" marker and turns left-button drags inside the
 * track into a new target from 0 to 1. update calls layout first, so onInput tests the pointer
 * against the track measured in the last update.
 */
#include "game/widgets/progress_slider.h"

#include "game/widgets/node_metrics.h"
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
    const KX::Vector2<float> size = nodeWorldSize(*track);
    const float px = track->mWorldPosition.x;
    const float py = track->mWorldPosition.y;
    // For example, with the track at x 100, 200 pixels wide and 16 pixel side margins, the start
    // is 116, the end is 284 and the length is 168.
    mTrackStart[0] = px + mMargins[0];
    mTrackStart[1] = py + mMargins[1];
    mTrackEnd[0] = px + size.x - mMargins[2];
    mTrackEnd[1] = py + size.y - mMargins[3];
    const int axis = mVertical ? 1 : 0;
    mTrackLength = mTrackEnd[axis] - mTrackStart[axis];
}

void ProgressSlider::update(float dt) {
    // The track is measured again every frame, so it follows the scene if the scene moves or
    // scales.
    layout();
    const float diff = mTarget - mValue;
    const float step = mSpeed * dt;
    // For example, with a speed of 5 and dt of 0.02 the step is 0.1. A gap of 0.35 shrinks by 0.1,
    // and a gap of 0.05 snaps to the target.
    if (std::fabs(diff) >= step) {
        mValue += diff > 0.0f ? step : -step;
    } else {
        mValue = mTarget;
    }
    if (!mScene) {
        return;
    }
    if (AE::Marker* progress = mScene->findMarker("progress")) {
        // A value of 0 gives the start of the marker and a value of 1 gives its end.
        progress->setTime(mValue * progress->getDuration());
    }
}

int ProgressSlider::onInput(const AppInputEvent& event) {
    if (!mEnabled) {
        return 0;
    }
    const float x = float(event.mCursor.x);
    const float y = float(event.mCursor.y);
    if (event.mLeftPressed) {
        // A drag starts only when the button goes down inside the track rectangle. A press outside
        // ends any drag.
        mDragging = x >= mTrackStart[0] && x <= mTrackEnd[0] && y >= mTrackStart[1] && y <= mTrackEnd[1];
    }
    int result = 0;
    if (event.mLeftDown && mDragging) {
        // A track squeezed to nothing by its margins cannot be dragged along.
        if (mTrackLength > 0.0f) {
            const float along = mVertical ? y - mTrackStart[1] : x - mTrackStart[0];
            // For example, a pointer 84 pixels along a 168 pixel track sets the target to 0.5.
            // Positions past either end are clamped to 0 or 1.
            mTarget = std::clamp(along / mTrackLength, 0.0f, 1.0f);
        }
        result = 1;
    }
    if (event.mLeftReleased) {
        mDragging = false;
    }
    return result;
}

} // namespace M3
