// The lesson mask on screen: the shade darkens everything but the hole, by
// the faded-in amount.
#include "config_manager.h"
#include "file_system.h"
#include "game/screens/lesson_mask.h"
#include "game/app/game_application.h"
#include "render_system_dx8.h"
#include "drawing_game_window.h"
#include "test_support.h"
#include "texture_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Adds the three low colour bytes and ignores the top one, so the result runs from 0 to 765
// whatever the channel order. White gives 765, which is why the checks below treat anything over
// 700 as untouched.
int brightness(uint32_t pixel) { return int(pixel & 0xFF) + int((pixel >> 8) & 0xFF) + int((pixel >> 16) & 0xFF); }

TEST(LessonMaskDraw, TheShadeDarkensAllButTheHoleAsItFadesIn) {
    // Skips rather than fails when video cannot start or no DISPLAY is set, so the test still
    // passes on a machine with no screen.
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    GameTest::DrawingGameWindow drawing(L"LessonMaskDrawTest", L"mask");
    ASSERT_NE(drawing.window(), nullptr);
    GameApplication* game = drawing.game;
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    game->startDevice();

    // The screen the mask lays itself out on.
    std::unique_ptr<KX::ConfigManager> ownConfig;
    // A config manager is made only when none exists, so a shared one is never replaced; ownConfig
    // destroys it at the end.
    if (!KX::ConfigManager::instance()) {
        ownConfig = std::make_unique<KX::ConfigManager>();
    }
    KX::ConfigManager* config = KX::ConfigManager::instance();
    KX::ConfigManager::Platform screen;
    screen.width = 1024;
    screen.height = 768;
    // The old platform pointer is kept and put back before the test ends, because screen is a
    // local that must not stay referenced.
    const KX::ConfigManager::Platform* saved = config->mCurrentPlatform;
    config->mCurrentPlatform = &screen;

    // The hole's sprite, 200 by 100.
    KXTest::TempDir scripts;
    scripts.write("mask.lua", "hole = { Size = { 200, 100 } }\n");
    KX::FileSystem::checkInstance()->registerFullPath("default", "mask_sprites", scripts.file("mask.lua").string());
    M3::LessonMask* mask = new M3::LessonMask;
    // The in-hole probes below, from (405,305) to (595,395), lie inside the 200 by 100 rectangle
    // that starts at this position; every shaded probe lies outside it.
    mask->addHole("hole", 0, false, KX::Vector2<float>(400.0f, 300.0f));
    mask->rebuildShade();
    ASSERT_EQ(mask->getShadeRects().size(), 8u);

    // A white clear makes any darkening by the shade show as a drop below 765.
    rs->setClearColor(0xFFFFFFFF);
    // Draws one frame holding only the shade over the clear colour, then reads the whole 1024 by
    // 768 main texture back. The surface is released on every call.
    auto grab = [&]() {
        rs->beginFrame();
        mask->drawShade();
        rs->endFrame();
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        std::vector<uint32_t> pixels(1024 * 768);
        EXPECT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, pixels.data()));
        surface->Release();
        return pixels;
    };
    auto at = [](const std::vector<uint32_t>& pixels, int x, int y) { return brightness(pixels[size_t(y) * 1024 + size_t(x)]); };

    // The first frame is thrown away; only the second is kept as the unshaded reference.
    grab();
    const std::vector<uint32_t> before = grab();
    EXPECT_GT(at(before, 100, 100), 700) << "before the fade nothing is darkened";

    // Two steps of 0.25 s and 0.5 s: the first shade is taken part-way through the fade and the
    // second where the test expects full strength.
    mask->startFade();
    mask->updateFade(0.25f);
    const std::vector<uint32_t> half = grab();
    mask->updateFade(0.5f);
    const std::vector<uint32_t> full = grab();
    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{500, 200}, std::pair{700, 350}, std::pair{500, 600}}) {
        EXPECT_LT(at(full, x, y), at(half, x, y)) << x << "," << y;
        EXPECT_LT(at(half, x, y), at(before, x, y)) << x << "," << y;
        // Full shade: black at 0.6 over white leaves about 40 % of it.
        EXPECT_NEAR(at(full, x, y), 765 * 0.4, 765 * 0.06) << x << "," << y;
    }
    // The centre of the hole and points 5 pixels inside two of its corners.
    for (const auto& [x, y] : {std::pair{500, 350}, std::pair{405, 305}, std::pair{595, 395}}) {
        EXPECT_GT(at(full, x, y), 700) << "the hole stays open at " << x << "," << y;
    }

    // The mask is deleted before the platform is restored and the config it used is destroyed.
    delete mask;
    config->mCurrentPlatform = saved;
    ownConfig.reset();
    drawing.close();
}

} // namespace
