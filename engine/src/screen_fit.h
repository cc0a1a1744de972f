// Where the virtual screen goes in the window: its size and offset in window
// pixels and the scale from virtual to window pixels, for each fit type.
#pragma once

#include "vector2.h"

namespace KX {

// What the fit depends on besides the window size: the current platform's
// resolution and fitting values. Without a configuration there is no
// resolution, and so nothing to fit.
struct ScreenFitSettings {
    int width = 0;
    int height = 0;
    int fitType = 0;
    float workspaceZoom = 1.0f;
    float minimalAspect = 1.33f;
};

// Pure computation, but for one thing: when the current platform's resolution
// is square or portrait, the fit is computed on exchanged axes. A
// non-positive resolution or window size yields the window itself at scale 1
// rather than a division by zero.
void computeScreenFit(const Vector2<float>& resolution, const Vector2<float>& windowSize, int fitType,
                      float workspaceZoom, float minimalAspect, Vector2<float>& size, Vector2<float>& offset,
                      float& scale);

// The settings of the current platform; all but the fitting defaults are 0
// when no configuration has been read.
ScreenFitSettings currentScreenFitSettings();

// The fit for the current platform and the application window's client size.
void getScreenFit(Vector2<float>& size, Vector2<float>& offset, float& scale);

// Window pixel position to virtual-screen position, truncating toward zero.
void windowToVirtual(int x, int y, int& virtualX, int& virtualY);

// The same mapping for explicit settings and window size.
void windowToVirtual(const ScreenFitSettings& settings, int windowWidth, int windowHeight, int x, int y,
                     int& virtualX, int& virtualY);

} // namespace KX
