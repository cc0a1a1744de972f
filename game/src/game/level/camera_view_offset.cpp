/*
 * Works out how much of the virtual screen the window cuts off: it reads the screen fit and the
 * virtual size and turns them into an offset and a visible share of the height.
 */
#include "game/level/camera_view_offset.h"

#include "render_system_dx8.h"
#include "screen_fit.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

constexpr float kEpsilon = 1.19e-7f;

} // namespace

ScreenView currentScreenView() {
    ScreenView view;
    KX::Vector2<float> size;
    KX::getScreenFit(size, view.fitOffset, view.fitScale);
    // The render system's virtual size is used when it reports both sides as positive; otherwise
    // the screen-fit settings supply it.
    if (const KX::RenderSystem* render = KX::RenderSystem::instance();
        render && render->getVirtualWidth() > 0 && render->getVirtualHeight() > 0) {
        view.width = float(render->getVirtualWidth());
        view.height = float(render->getVirtualHeight());
    } else {
        const KX::ScreenFitSettings settings = KX::currentScreenFitSettings();
        view.width = float(settings.width);
        view.height = float(settings.height);
    }
    return view;
}

KX::Vector2<float> visibleOffset(const ScreenView& view) {
    const float inverse = std::fabs(view.fitScale) <= kEpsilon ? 1.0f : 1.0f / view.fitScale;
    return KX::Vector2<float>(std::min(view.fitOffset.x, 0.0f) * inverse, std::min(view.fitOffset.y, 0.0f) * inverse);
}

// Example: offset.y -40 on a target 768 high gives (2 × -40 + 768) / 768, about 0.896, the share
// left once two strips of 40 are taken off.
void computeCameraViewOffset(const ScreenView& view, KX::Vector2<float>& offset, float& heightFactor) {
    offset = visibleOffset(view);
    // A render target without height shows all of itself.
    heightFactor = view.height > 0.0f ? (2.0f * offset.y + view.height) / view.height : 1.0f;
}

void getCameraViewOffset(KX::Vector2<float>& offset, float& heightFactor) {
    computeCameraViewOffset(currentScreenView(), offset, heightFactor);
}

} // namespace M3
