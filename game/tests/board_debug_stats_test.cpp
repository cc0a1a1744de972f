// The board's debug overlay drawn through the engine: three white lines
// from x 600 at the top of the screen, read back from the frame.
#include "game/core/game_field.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "game/app/game_application.h"
#include "game/shell/game_message_dispatcher.h"
#include "render_system_dx8.h"
#include "drawing_game_window.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "ui/ui_font_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Skips when there is no video or no DISPLAY variable. It builds a board on a demo level and
// checks the three debug strings against the board's own counters. It then draws them and reads
// the 1024x768 main render target back.
TEST(BoardDebugStats, ThreeWhiteLinesFromX600) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    GameTest::DrawingGameWindow drawing(L"BoardDebugStatsTest", L"board");
    ASSERT_NE(drawing.window(), nullptr);
    GameApplication* game = drawing.game;
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    game->startDevice();
    // A dispatcher is created only when none exists yet, so an existing instance is left in place.
    // The reset near the end frees only the one made here.
    std::unique_ptr<M3::GameMessageDispatcher> bus;
    if (!M3::GameMessageDispatcher::instance()) {
        bus.reset(new M3::GameMessageDispatcher());
    }
    // The font count is taken before init, so the check after shutdown shows that the debug font
    // was released.
    const size_t fontsBefore = KX::UIFontManager::checkInstance()->getFontCount();

    auto* board = new M3::Match3GameBase;
    board->init();
    ASSERT_NE(board->mDebugFont, nullptr) << "font2_fnt ships";
    ASSERT_EQ(board->mLevelLoader->loadLevel("demo_level_score_xml"), 0);
    board->update(0.0f);
    std::string lines[3];
    board->getDebugStatsLines(lines);
    EXPECT_EQ(lines[0], "Visible Clusters Num: " + std::to_string(board->mField->getVisibleClusterCount()));
    const M3::GameFieldTokenManager& tokens = *board->mTokenManager;
    const int protos = static_cast<int>(tokens.mComponentCache.mPrototypes.size());
    const int idle = static_cast<int>(tokens.mComponentCache.mReleased.size());
    EXPECT_EQ(lines[1], "RecycleComponents (proto/cache/acq/total) : (" + std::to_string(protos) + " / " +
                            std::to_string(idle) + " / 64 / " + std::to_string(protos + idle + 64) + ")")
        << "64 tokens of one layer handed out";
    // rfind with position 0 matches only at the start, so this checks just the prefix of the third
    // line.
    EXPECT_EQ(lines[2].rfind("RecycleComponentResourcess (proto/cache/acq/total) : (", 0), 0u) << lines[2];

    for (int i = 0; i < 2; ++i) {
        rs->beginFrame();
        board->drawDebugStats();
        rs->endFrame();
    }
    IDirect3DSurface8* surface = nullptr;
    rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
    std::vector<uint32_t> pixels(1024 * 768);
    ASSERT_TRUE(KXP::readSurfacePixels(surface, 0, 0, 1024, 768, pixels.data()));
    surface->Release();
    // Counts pixels in the half-open rectangle [x0,x1)×[y0,y1) whose red, green and blue bytes all
    // exceed 160. It reads the row-major buffer at y*1024+x.
    const auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = pixels[size_t(y * 1024 + x)];
                count += ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160 ? 1 : 0;
            }
        }
        return count;
    };
    // The bands are 18 pixels tall at 20-pixel steps. The strips from x 596 to 600 and from y 80
    // to 100 are left unchecked as margins.
    EXPECT_GT(whiteIn(600, 0, 1024, 18), 50) << "first line";
    EXPECT_GT(whiteIn(600, 20, 1024, 38), 50) << "second line";
    EXPECT_GT(whiteIn(600, 40, 1024, 58), 50) << "third line";
    EXPECT_EQ(whiteIn(0, 0, 596, 80), 0) << "nothing left of x 600";
    EXPECT_EQ(whiteIn(0, 100, 1024, 768), 0) << "nothing below the three lines";

    // shutdown must run before delete. It clears mDebugFont and gives the font back, which the two
    // checks below confirm.
    board->shutdown();
    EXPECT_EQ(board->mDebugFont, nullptr);
    EXPECT_EQ(KX::UIFontManager::checkInstance()->getFontCount(), fontsBefore) << "shutdown gives the font back";
    delete board;
    bus.reset();
    drawing.close();
}

} // namespace
