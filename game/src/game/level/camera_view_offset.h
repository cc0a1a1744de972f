// How much of the virtual screen the window cuts off: the screen fit's
// offset converted to virtual units (never positive: the cut-off strip on
// the left and at the top) and the visible share of the virtual height.
#pragma once

#include "vector2.h"

namespace M3 {

struct ScreenView {
    // The fit of the virtual screen into the window, in window pixels.
    KX::Vector2<float> fitOffset;
    float fitScale = 1.0f;
    // The render target (the virtual screen), in virtual units.
    float width = 0.0f;
    float height = 0.0f;
};

// The current window and render target.
ScreenView currentScreenView();

// The fit offset clamped to at most 0 and in virtual units.
KX::Vector2<float> visibleOffset(const ScreenView& view);

void computeCameraViewOffset(const ScreenView& view, KX::Vector2<float>& offset, float& heightFactor);
void getCameraViewOffset(KX::Vector2<float>& offset, float& heightFactor);

} // namespace M3
