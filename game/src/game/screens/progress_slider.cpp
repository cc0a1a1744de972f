#include "game/screens/progress_slider.h"

#include "scene/marker.h"
#include "scene/scene_node.h"

#include <cmath>

namespace M3 {

void ProgressSlider::update(float dt) {
    const float diff = mTarget - mValue;
    const float step = mSpeed * dt;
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
