/*
 * Tests how a virtual screen, the platform's configured resolution, is fitted into a window.
 * computeScreenFit gives the placed size, the offset and the scale for fit types 0, 1 and 2 with a
 * zoom. windowToVirtual maps window pixels back to virtual ones. PlatformScope installs a
 * ConfigManager whose current platform has the given resolution, and currentScreenFitSettings
 * reads from it. Zero sizes must give a finite size, no offset and a scale of 1, and broken
 * settings pass pixels through unchanged.
 */
#include "config_manager.h"
#include "screen_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KX::Vector2;

// The current platform, configured with a resolution for the length of a scope.
class PlatformScope {
public:
    // Only one platform is ever pushed, so the pointer to element 0 stays valid for as long as the
    // scope lives.
    PlatformScope(int width, int height) {
        KX::ConfigManager::Platform platform;
        platform.width = width;
        platform.height = height;
        mConfig.mPlatforms.push_back(platform);
        mConfig.mCurrentPlatform = &mConfig.mPlatforms[0];
    }

private:
    KX::ConfigManager mConfig;
};

// Each case holds the platform resolution, the resolution and window passed in, the fit type and
// zoom, then the expected size, offset, scale and tolerance.
struct FitCase {
    const char* name;
    int pw, ph;
    float rw, rh, ww, wh;
    int type;
    float zoom;
    float sx, sy, ox, oy, scale;
    float tolerance;
};

TEST(ScreenFit, PlacesTheVirtualScreenForEachFitType) {
    // Pillarbox: a 1024 x 768 screen in a 1920 x 1080 window scales by 1080 / 768 = 1.40625. That
    // gives a width of 1440 and an x offset of (1920 - 1440) / 2 = 240. Fill height: 720 / 768 =
    // 0.9375, so the width is 1366 x 0.9375 = 1280.625 and the offset is -0.3125. Portrait: 720 /
    // 1024 = 0.703125, so the width is 540 and the offset is 370.
    const FitCase cases[] = {
        {"same size, type 0", 1024, 768, 1024, 768, 1024, 768, 0, 1.0f, 1024, 768, 0, 0, 1.0f, 1e-4f},
        {"same size, type 1", 1024, 768, 1024, 768, 1024, 768, 1, 1.0f, 1024, 768, 0, 0, 1.0f, 1e-3f},
        {"same size, type 2", 1024, 768, 1024, 768, 1024, 768, 2, 1.0f, 1024, 768, 0, 0, 1.0f, 1e-3f},
        {"pillarbox", 1024, 768, 1024, 768, 1920, 1080, 0, 1.0f, 1440, 1080, 240, 0, 1.40625f, 1e-4f},
        {"letterbox", 1024, 768, 1024, 768, 1024, 1024, 0, 1.0f, 1024, 768, 0, 128, 1.0f, 1e-4f},
        {"fill height", 1366, 768, 1366, 768, 1280, 720, 1, 1.0f, 1280.625f, 720, -0.3125f, 0, 0.9375f, 1e-3f},
        {"minimal aspect", 1366, 768, 1366, 768, 1000, 1000, 1, 1.0f, 1330, 747.8f, -165, 126.1f, 0.9736f, 0.1f},
        {"workspace zoom", 1366, 768, 1366, 768, 1000, 1000, 2, 0.9f, 1197, 673.0f, -98.5f, 163.5f, 0.8763f, 0.1f},
        {"portrait", 768, 1024, 768, 1024, 1280, 720, 0, 1.0f, 540, 720, 370, 0, 0.703125f, 1e-4f},
        // The configured screen, not the resolution handed in, says whether
        // the axes are exchanged.
        {"portrait picture on a landscape platform", 1366, 768, 768, 1366, 720, 1280, 1, 1.0f, 957.6f, 1703.23f,
         -118.8f, -211.62f, 1.246875f, 0.01f},
    };
    for (const FitCase& c : cases) {
        PlatformScope platform(c.pw, c.ph);
        Vector2<float> size;
        Vector2<float> offset;
        float scale = 0.0f;
        KX::computeScreenFit(Vector2<float>(c.rw, c.rh), Vector2<float>(c.ww, c.wh), c.type, c.zoom, 1.33f, size,
                             offset, scale);
        EXPECT_NEAR(size.x, c.sx, c.tolerance) << c.name;
        EXPECT_NEAR(size.y, c.sy, c.tolerance) << c.name;
        EXPECT_NEAR(offset.x, c.ox, c.tolerance) << c.name;
        EXPECT_NEAR(offset.y, c.oy, c.tolerance) << c.name;
        // The scale is held to a hundredth of the tolerance allowed for sizes and offsets.
        EXPECT_NEAR(scale, c.scale, c.tolerance / 100) << c.name;
    }
}

TEST(ScreenFit, NothingToFitGivesTheWindowInsteadOfNaN) {
    // Each row zeroes one of the four inputs: the resolution's width or height, or the window's
    // width or height.
    const float sizes[][4] = {{0, 0, 800, 600}, {1024, 0, 800, 600}, {1024, 768, 0, 600}, {1024, 768, 800, 0}};
    for (const auto& s : sizes) {
        Vector2<float> size(-1, -1);
        Vector2<float> offset(-1, -1);
        float scale = 0.0f;
        KX::computeScreenFit(Vector2<float>(s[0], s[1]), Vector2<float>(s[2], s[3]), 1, 1.0f, 1.33f, size, offset,
                             scale);
        EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(scale));
        EXPECT_EQ(offset, Vector2<float>(0, 0));
        EXPECT_EQ(scale, 1.0f);
    }
    // Settings with only a height do not describe a screen, so the pixel is returned as given.
    KX::ScreenFitSettings broken;
    broken.height = 768;
    int vx = -1;
    int vy = -1;
    KX::windowToVirtual(broken, 800, 600, 10, 20, vx, vy);
    EXPECT_EQ(vx, 10);
    EXPECT_EQ(vy, 20);
    KX::windowToVirtual(KX::ScreenFitSettings(), 0, 0, 10, 20, vx, vy);
    EXPECT_EQ(vx, 10);
    // Without a configuration there is no virtual screen: window pixels are
    // taken as they are.
    KX::windowToVirtual(KX::currentScreenFitSettings(), 800, 600, 10, 20, vx, vy);
    EXPECT_EQ(vx, 10);
    EXPECT_EQ(vy, 20);
}

TEST(ScreenFit, WindowPixelsMapBackToVirtualCoordinates) {
    PlatformScope platform(1024, 768);
    const KX::ScreenFitSettings settings = KX::currentScreenFitSettings();  // type 0
    int vx = -1;
    int vy = -1;
    // Type 0 puts a 240-pixel bar on the left at scale 1.40625. The window centre maps to (960 -
    // 240) / 1.40625 = 512 and 540 / 1.40625 = 384.
    KX::windowToVirtual(settings, 1920, 1080, 240, 0, vx, vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    KX::windowToVirtual(settings, 1920, 1080, 960, 540, vx, vy);
    EXPECT_EQ(vx, 512);
    EXPECT_EQ(vy, 384);
    // On x, (1919 - 240) / 1.40625 is about 1194, past 1024. On y, 1079 / 1.40625 is about 767.3
    // and is truncated to 767.
    KX::windowToVirtual(settings, 1920, 1080, 1919, 1079, vx, vy);
    EXPECT_GT(vx, 1024) << "the bar right of the screen lies beyond the resolution";
    EXPECT_EQ(vy, 767);
    // A pixel in the left bar, at 100 - 240, maps below zero.
    KX::windowToVirtual(settings, 1920, 1080, 100, 0, vx, vy);
    EXPECT_LT(vx, 0);
}

} // namespace
