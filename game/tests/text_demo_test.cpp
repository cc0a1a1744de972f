// The localised text the window shows until the game's states exist, over the
// built content: styles from "font_presets_lua", texts from the texts file.
#include "game/shell/game_application.h"
#include "game/shell/text_demo.h"
#include "render_system_dx8.h"
#include "drawing_game_window.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "ui/ui_font_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(TextDemo, DrawsTheLocalisedTextsInTheirStyles) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    GameTest::DrawingGameWindow drawing(L"TextDemoTest", L"demo");
    ASSERT_NE(drawing.window(), nullptr);
    GameApplication* game = drawing.game;
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    game->startDevice();
    auto* demo = new M3::TextDemo;
    EXPECT_EQ(demo->getLoadedStyleCount(), 3);
    EXPECT_EQ(KX::UIFontManager::checkInstance()->getFontCount(), 2u) << "font2_fnt and system_font_fnt, shared";
    for (int i = 0; i < 2; ++i) {
        demo->update(0.016f);
        rs->beginFrame();
        demo->draw();
        rs->endFrame();
    }
    IDirect3DSurface8* surface = nullptr;
    rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
    std::vector<uint32_t> pixels(1024 * 768);
    ASSERT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, pixels.data()));
    surface->Release();
    const auto litIn = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += ((pixels[size_t(y * 1024 + x)] >> 16) & 0xFF) > 128 ? 1 : 0;
            }
        }
        return count;
    };
    // The centred title, and nothing at the far left and right of its band.
    EXPECT_GT(litIn(312, 20, 712, 70), 100);
    EXPECT_EQ(litIn(0, 20, 200, 70), 0);
    EXPECT_EQ(litIn(824, 20, 1024, 70), 0);
    // The wrapped paragraph: two lines in its box.
    EXPECT_GT(litIn(96, 670, 928, 696), 500);
    EXPECT_GT(litIn(96, 696, 928, 722), 100);
    EXPECT_EQ(litIn(0, 670, 90, 760), 0);
    // The caption in the bottom-right corner.
    EXPECT_GT(litIn(900, 740, 1016, 764), 50);

    delete demo;
    EXPECT_EQ(KX::UIFontManager::checkInstance()->getFontCount(), 0u) << "the demo hands its fonts back";
    drawing.close();
}

} // namespace
