/*
 * Tests load bitmap font scripts and check the glyph tables and drawing they produce. Each test
 * registers a script text under a name with a fixture engine and builds a KX::Font from that name.
 * It then reads the font's first and last code and a dense slot array with one entry per code
 * between them; slots without a row hold index -1. Drawing checks need a live device and read
 * pixels back after the frame ends. Fatal load errors run in death tests that set GLINTMOOR_FATAL
 * to "cancel" and expect exit code 255 with a report naming the script.
 */
#include "font.h"

#include "application.h"
#include "render_system_dx8.h"
#include "file_system.h"
#include "font_fixtures.h"
#include "texture_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bitmap fonts always draw from "font2_image"; here that is the test's glyph texture.
class FontTest : public ::testing::Test {
protected:
    // Runs before every test body, so the page is found even when a script's Image is the number 7
    // or the string "x", as in the tests below.
    void SetUp() override { engine.add("default", "font2_image", KXTest::glyphTexturePng()); }

    KXTest::FontEngine engine{128, 64, 128, 64};
};

TEST_F(FontTest, RowsFillADenseTableFromTheFirstToTheLastCode) {
    // Rows are tables of a code and four numbers; the tests read the fourth as width and the fifth
    // as height. The non-table "skipped" entry is passed over and the string "33" is accepted as
    // code 33. The row for 66 with the string "wide" is dropped, so the table ends at 65.
    engine.add("default", "gaps_fnt",
               "Image = 7\nCharList = { { 32, 1, 2, 3, 4 }, { \"33\", 5, 6, 7, 8 }, \"skipped\",\n"
               "  { 65, 0, 0, 10, 20 }, { 65, 9, 9, 9, 9 }, { 66, 0, 0, \"wide\", 20 }, { 65.9, 1, 1, 1, 1 } }\n");
    KX::Font font("gaps_fnt");
    EXPECT_EQ(font.getFirstCode(), 32);
    EXPECT_EQ(font.getLastCode(), 65);
    // One slot per code from 32 to 65 inclusive: 65 - 32 + 1 = 34, filled or not.
    ASSERT_EQ(font.getGlyphCount(), 34u);
    std::vector<int> withGlyph;
    for (uint32_t i = 0; i < font.getGlyphCount(); ++i) {
        if (font.getGlyphs()[i].index != -1) {
            // A filled slot's index is its own position in the table, not the order of its row in
            // the script.
            EXPECT_EQ(font.getGlyphs()[i].index, int(i));
            withGlyph.push_back(int(i));
        }
    }
    // Slots 0, 1 and 33 are codes 32, 33 and 65 (65 - 32 = 33).
    EXPECT_EQ(withGlyph, (std::vector<int>{0, 1, 33}));
    EXPECT_FLOAT_EQ(font.getGlyphs()[1].height, 8.0f);
    // The first of two rows for one code wins.
    EXPECT_FLOAT_EQ(font.getGlyphs()[33].width, 10.0f);
    // Code 34 has no row, so its slot keeps index -1 and zero width.
    EXPECT_FLOAT_EQ(font.getGlyphs()[2].width, 0.0f);
    EXPECT_NE(font.getPage(), nullptr);
}

TEST_F(FontTest, NoRowsMeansNoGlyphs) {
    engine.add("default", "empty_fnt", "Image = \"x\"\nCharList = { 1, \"two\" }\n");
    KX::Font font("empty_fnt");
    // Neither 1 nor "two" is a row, so the load succeeds with an empty table, whereas the death
    // test shows that a CharList which is not a table at all is fatal.
    EXPECT_EQ(font.getGlyphCount(), 0u);
    EXPECT_TRUE(font.getGlyphs().empty());
}

// A code below 0 is still a code: bytes reach it by wrapping modulo 256.
TEST_F(FontTest, NegativeCodesLoad) {
    engine.add("default", "negative_fnt", "Image = \"x\"\nCharList = { { -5, 0, 0, 1, 1 }, { -4, 0, 0, 2, 1 } }\n");
    KX::Font font("negative_fnt");
    EXPECT_EQ(font.getFirstCode(), -5);
    // Slot 1 is code -4 = -5 + 1, carrying the width 2 of its row.
    ASSERT_EQ(font.getGlyphCount(), 2u);
    EXPECT_FLOAT_EQ(font.getGlyphs()[1].width, 2.0f);
}

TEST_F(FontTest, GlyphsAdvanceByTheirWidthTimesTheScale) {
    if (!engine.startDevice()) {
        GTEST_SKIP() << "no display";
    }
    // The space is 6 wide and drawn from x 16 of the page; a and b are 10 wide from x 0; all are
    // 20 high.
    engine.add("default", "draw_fnt",
               "Image = \"font2_image\"\nCharList = { { 32, 16, 0, 6, 20 }, { 97, 0, 0, 10, 20 },\n"
               "  { 98, 0, 0, 10, 20 } }\n");
    KX::Font font("draw_fnt");
    // Creates the page texture left pending by the font load, so this frame already draws with it;
    // the loading-frame test below needs a second frame for the same reason.
    KX::TextureManager::checkInstance()->createPendingTextures();
    engine.beginFrame();
    const KX::Color white(0xFFFFFFFFu);
    // Byte 10 wraps to slot 234 and is skipped without moving the pen.
    font.drawText(KX::Vector2<float>(0, 0), "a\nb", 2.0f, white);
    font.drawText(KX::Vector2<float>(0, 30), "a b", 1.0f, KX::Color(0xFF00FF00u));
    engine.endFrame();
    // At scale 2, a is drawn over x 0 to 10 and the pen moves 10 x 2 = 20. b is then drawn at its
    // own size over 20 to 30, so x 15 and x 31 fall outside both.
    EXPECT_TRUE(engine.lit(5, 10));
    EXPECT_FALSE(engine.lit(15, 10)) << "a advances 20";
    EXPECT_TRUE(engine.lit(25, 10));
    EXPECT_FALSE(engine.lit(31, 10)) << "glyphs keep their own size";
    // Tinted green: a, the transparent space, b.
    EXPECT_EQ(engine.pixel(5, 40), 0x00FF00u);
    EXPECT_EQ(engine.pixel(13, 40), 0u);
    EXPECT_EQ(engine.pixel(20, 40), 0x00FF00u);
}

// Passes every message to default handling; the test needs a window class only to create the
// window the device renders into.
LRESULT overlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The loading frame of the engine over the built content: its two lines are
// drawn in the system font where the font's own metrics put them.
TEST(SystemFontOverlay, LoadingFrameDrawsItsLinesInTheBitmapFont) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    KXTest::ContentFolderScope contentFolder(KXTest::builtContentDirectory());
    Application* app = new Application;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = overlayWindowProc;
    windowClass.lpszClassName = L"OverlayTest";
    RegisterClassExW(&windowClass);
    // The window and its 320 x 64 client size go into the application's record before startDevice
    // is called; the pixel read below assumes the same size.
    AppWindow* record = app->getWindow();
    record->clientWidth = 320;
    record->clientHeight = 64;
    record->window = CreateWindowExW(0, L"OverlayTest", L"overlay", WS_CAPTION, 0, 0, 320, 64, nullptr, nullptr,
                                     nullptr, nullptr);
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    // Equal to the client size, so glyph boxes computed below in virtual units are compared
    // directly with back-buffer pixels.
    rs->setVirtualResolution(320, 64);
    app->startDevice();
    ASSERT_NE(rs->getDevice()->device, nullptr);
    // An opaque black clear leaves the red channel of undrawn pixels at zero, so litIn counts only
    // drawn text.
    rs->setClearColor(0xFF000000);
    // The first frame end creates the page texture; the second shows it.
    app->renderLoading();
    app->renderLoading();

    std::vector<uint32_t> pixels(320 * 64);
    ASSERT_TRUE(KXP::readSurfacePixels(rs->getDevice()->backBufferSurface, 0, 0, 320, 64, pixels.data()));
    // Counts pixels whose red channel (bits 16 to 23) exceeds 128 in the half-open box from (x0,
    // y0) to (x1, y1). The bounds are truncated to whole pixels and stop at the buffer's right and
    // bottom edges.
    const auto litIn = [&](float x0, float y0, float x1, float y1) {
        int count = 0;
        for (int y = int(y0); y < int(y1) && y < 64; ++y) {
            for (int x = int(x0); x < int(x1) && x < 320; ++x) {
                count += ((pixels[size_t(y * 320 + x)] >> 16) & 0xFF) > 128 ? 1 : 0;
            }
        }
        return count;
    };

    // Walk "Loading..." with the same font's glyph table.
    KX::Font font("system_font_fnt");
    const std::string text = "Loading...";
    float pen = 0.0f;
    float height = 0.0f;
    for (char c : text) {
        // The slot is the character's distance from the first code, taken modulo 256 by the
        // uint8_t cast; a character with no row fails the next assertion.
        const KX::FontGlyph& glyph = font.getGlyphs()[uint8_t(c - font.getFirstCode())];
        ASSERT_NE(glyph.index, -1) << c;
        // The line is expected at y 20. Each glyph's box, from the pen across its width and
        // height, must hold a lit pixel. height keeps the last glyph's height for the emptiness
        // check below.
        EXPECT_GT(litIn(pen, 20.0f, pen + glyph.width, 20.0f + glyph.height), 0) << "glyph '" << c << "'";
        pen += glyph.width;
        height = glyph.height;
    }
    // Nothing right of the line, and the "FPS" line starts with an 'F'.
    EXPECT_EQ(litIn(pen + 1.0f, 20.0f, 320.0f, 20.0f + height), 0);
    const KX::FontGlyph& f = font.getGlyphs()[uint8_t('F' - font.getFirstCode())];
    EXPECT_GT(litIn(0.0f, 0.0f, f.width, f.height), 0);

    // Read before the application is deleted, since record was obtained from it.
    HWND window = record->window;
    app->shutdownEngine();
    delete app;
    DestroyWindow(window);
}

using FontDeathTest = FontTest;

TEST_F(FontDeathTest, BrokenScriptsAreFatal) {
    // The threadsafe style re-runs the test binary for each death test instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In order: no Image, an Image that is a table, a CharList that is a number, a code going back
    // to 40 after 41, codes falling from 50 to 40, two spans of two billion codes, and text that
    // does not parse.
    const char* const scripts[] = {
        "CharList = { { 32, 0, 0, 1, 1 } }\n",
        "Image = {}\nCharList = { { 32, 0, 0, 1, 1 } }\n",
        "Image = \"x\"\nCharList = 5\n",
        "Image = \"x\"\nCharList = { { 40, 0, 0, 1, 1 }, { 41, 0, 0, 1, 1 }, { 40, 0, 0, 1, 1 } }\n",
        "Image = \"x\"\nCharList = { { 50, 0, 0, 1, 1 }, { 40, 0, 0, 1, 1 } }\n",
        "Image = \"x\"\nCharList = { { 0, 0, 0, 1, 1 }, { 2000000000, 0, 0, 1, 1 } }\n",
        "Image = \"x\"\nCharList = { { -2000000000, 0, 0, 1, 1 }, { 0, 0, 0, 1, 1 } }\n",
        "this is not lua",
    };
    int n = 0;
    for (const char* script : scripts) {
        const std::string name = "broken" + std::to_string(n++) + "_fnt";
        engine.add("default", name, script);
        // The child must end inside the Font constructor with code 255; reaching exit(0) would
        // mean the script loaded.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::Font font(name);
                exit(0);
            },
            // The report names the script, also as the content file at
            // fault: not the page it opened before the damage showed.
            ::testing::ExitedWithCode(255),
            "Description:\n  [^\n]*" + name + ".*File:\n  font\n.*Last content file opened:\n  '" + name + "'")
            << script;
    }
    // A name never added is fatal too; here the regex does not require a last-content-file line.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::Font font("missing_fnt");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Description:\n  [^\n]*missing_fnt.*File:\n  font\n");
}

} // namespace
