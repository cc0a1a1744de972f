/*
 * Fits a virtual screen of the configured resolution into the window. computeScreenFit gives the
 * drawn size, the centring offset and the scale. getScreenFit feeds it the current platform
 * settings and client size, and windowToVirtual undoes the mapping for window coordinates. On
 * portrait platforms the axes are swapped before and after the calculation, so a single landscape
 * calculation serves both orientations.
 */
#include "screen_fit.h"

#include "application.h"
#include "config_manager.h"

#include <utility>

namespace KX {

// Fit types 1 and 2 fit by height unless minimalAspect exceeds the window's aspect, and type 2
// then multiplies by workspaceZoom. Any other type letterboxes. For example, 800x600 in a
// 1920x1080 window gives size 1440x1080, offset 240,0 and scale 1.8.
void computeScreenFit(const Vector2<float>& resolution, const Vector2<float>& windowSize, int fitType,
                      float workspaceZoom, float minimalAspect, Vector2<float>& size, Vector2<float>& offset,
                      float& scale) {
    if (!(resolution.x > 0.0f) || !(resolution.y > 0.0f) || !(windowSize.x > 0.0f) || !(windowSize.y > 0.0f)) {
        // Nothing sensible to fit (no configuration, or a minimised window):
        // show the window as it is instead of dividing by zero.
        size = Vector2<float>(windowSize.x > 0.0f ? windowSize.x : 0.0f, windowSize.y > 0.0f ? windowSize.y : 0.0f);
        offset = Vector2<float>(0.0f, 0.0f);
        scale = 1.0f;
        return;
    }

    // The configured screen decides, whatever resolution is handed in.
    const ScreenFitSettings platform = currentScreenFitSettings();
    // Orientation comes from the platform settings, not from the resolution passed in, and a
    // square platform counts as portrait.
    const bool portrait = platform.width <= platform.height;
    float rx = resolution.x;
    float ry = resolution.y;
    float wx = windowSize.x;
    float wy = windowSize.y;
    if (portrait) {
        std::swap(rx, ry);
        std::swap(wx, wy);
    }
    const float virtualAspect = rx / ry;
    const float windowAspect = wx / wy;

    float sx = 0.0f;
    float sy = 0.0f;
    if (fitType == 1 || fitType == 2) {
        if (minimalAspect > windowAspect) {
            sx = minimalAspect * wx;
            sy = minimalAspect * wx / virtualAspect;
        } else {
            sx = wy * virtualAspect;
            sy = wy;
        }
        if (fitType == 2) {
            sx *= workspaceZoom;
            sy *= workspaceZoom;
        }
    } else if (virtualAspect < windowAspect) {
        sx = wy * virtualAspect;
        sy = wy;
    } else {
        sx = wx;
        sy = wx / virtualAspect;
    }

    float ox = (wx - sx) * 0.5f;
    float oy = (wy - sy) * 0.5f;
    // sx/sy always equals virtualAspect, so either axis gives the same scale. It is taken before
    // the swap back, along the resolution's x axis.
    scale = portrait ? sy / ry : sx / rx;
    if (portrait) {
        std::swap(ox, oy);
        std::swap(sx, sy);
    }
    size = Vector2<float>(sx, sy);
    offset = Vector2<float>(ox, oy);
}

// With no configuration or current platform, the default-constructed settings are returned.
ScreenFitSettings currentScreenFitSettings() {
    ScreenFitSettings settings;
    const ConfigManager* config = ConfigManager::instance();
    const ConfigManager::Platform* platform = config ? config->mCurrentPlatform : nullptr;
    if (!platform) {
        return settings;
    }
    settings.width = platform->width;
    settings.height = platform->height;
    settings.fitType = platform->fitType;
    settings.workspaceZoom = platform->workspaceZoom;
    settings.minimalAspect = platform->minimalAspect;
    return settings;
}

namespace {

Vector2<float> clientSize() {
    Application* application = Application::current();
    if (!application || !application->getWindow()) {
        return Vector2<float>(0.0f, 0.0f);
    }
    const AppWindow* window = application->getWindow();
    return Vector2<float>(float(unsigned(window->clientWidth)), float(unsigned(window->clientHeight)));
}

void fitFor(const ScreenFitSettings& settings, const Vector2<float>& window, Vector2<float>& size,
            Vector2<float>& offset, float& scale) {
    computeScreenFit(Vector2<float>(float(settings.width), float(settings.height)), window, settings.fitType,
                     settings.workspaceZoom, settings.minimalAspect, size, offset, scale);
}

} // namespace

void getScreenFit(Vector2<float>& size, Vector2<float>& offset, float& scale) {
    fitFor(currentScreenFitSettings(), clientSize(), size, offset, scale);
}

void windowToVirtual(const ScreenFitSettings& settings, int windowWidth, int windowHeight, int x, int y,
                     int& virtualX, int& virtualY) {
    Vector2<float> size;
    Vector2<float> offset;
    float scale = 1.0f;
    fitFor(settings, Vector2<float>(float(windowWidth), float(windowHeight)), size, offset, scale);
    // A degenerate fit or a non-positive resolution passes coordinates through unchanged.
    if (!(size.x > 0.0f) || !(size.y > 0.0f) || settings.width <= 0 || settings.height <= 0) {
        virtualX = x;
        virtualY = y;
        return;
    }
    const float kx = float(settings.width) / size.x;
    const float ky = float(settings.height) / size.y;
    // The offset is truncated before subtracting. With the example above, window x 240 maps to 0
    // and x 1680 maps to 800. Points inside the left bar map to negative values, which int()
    // truncates toward zero.
    const int ox = int(offset.x);
    const int oy = int(offset.y);
    virtualX = int(float(x - ox) * kx);
    virtualY = int(float(y - oy) * ky);
}

void windowToVirtual(int x, int y, int& virtualX, int& virtualY) {
    Vector2<float> window = clientSize();
    // The client size is truncated to whole pixels before being fitted again.
    windowToVirtual(currentScreenFitSettings(), int(window.x), int(window.y), x, y, virtualX, virtualY);
}

} // namespace KX
