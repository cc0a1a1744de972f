#include "ui/ui_font.h"

#include "config_manager.h"
#include "fast_sprite.h"
#include "font_fixtures.h"
#include "matrix3.h"
#include "sprite_manager.h"
#include "texture_manager.h"
#include "ui/ui_font_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// An engine whose screen scale is 1, with the test font loaded and opaque white.
class UIFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = KX::UIFontManager::checkInstance()->getFont("test_fnt");
        ASSERT_NE(font, nullptr);
        font->colour = KX::Color(0xFFFFFFFFu);
    }
    void TearDown() override { KX::UIFontManager::checkInstance()->releaseFont(font); }

    KX::Rect layout(const std::wstring& text, bool wrap, int halign, int valign, float width, float height,
                    float ycoeff = 0.0f) {
        return font->layoutText(KX::Vector2<float>(0, 0), text, wrap, halign, valign, 0.0f, ycoeff, width, height);
    }
    int lines(const std::wstring& text, float width) {
        KX::UIFont::LineSpan spans[KX::UIFont::kMaxLines];
        return font->wrapLines(text.data(), text.size(), true, 0.0f, width, spans);
    }

    KXTest::FontEngine engine{64, 48, 64, 48};
    KX::UIFont* font = nullptr;
};

TEST_F(UIFontTest, ScriptRowsBecomeTheGlyphIndexAndMetrics) {
    EXPECT_EQ(font->glyphCount, 6u);
    EXPECT_EQ(font->levelCount, 1u);
    EXPECT_EQ(font->levels[0].textureName, "glyphs_png");
    EXPECT_EQ(font->glyphRow(' '), 0);
    EXPECT_EQ(font->glyphRow('b'), 2);
    EXPECT_EQ(font->glyphRow('z'), -1);
    EXPECT_FLOAT_EQ(font->spacingX, 5.0f);
    EXPECT_FLOAT_EQ(font->spacingY, 5.0f);
    EXPECT_FLOAT_EQ(font->maxGlyphWidth, 14.0f);
    EXPECT_FLOAT_EQ(font->maxGlyphHeight, 22.0f);
    EXPECT_EQ(font->widestCode, uint16_t('W'));
    EXPECT_EQ(font->tallestCode, uint16_t('W'));
    // Codes at and past the end of the index have no glyph and read nothing
    // beyond it; a code above 16 bits does not alias a glyph of its low bits.
    EXPECT_EQ(font->glyphRow(0xFFFF), -1);
    EXPECT_EQ(font->glyphRow(0x10061), -1);
    const std::wstring odd = {wchar_t(0xFFFF), wchar_t(0x10061), L'a'};
    EXPECT_FLOAT_EQ(font->measureWidth(odd.data(), odd.data() + odd.size(), 0.0f), 10.0f);
}

TEST_F(UIFontTest, MeasuresWithTheSpacingTermsOfTheStyle) {
    const std::wstring text = L"ab?";
    EXPECT_FLOAT_EQ(font->measureWidth(text.data(), text.data() + text.size(), 0.0f), 20.0f);
    EXPECT_FLOAT_EQ(font->measureWidth(text.data(), text.data() + text.size(), 1.0f), 30.0f);
    EXPECT_FLOAT_EQ(font->measureWidth(text.data(), text.data(), 1.0f), 0.0f);
    // The first row sets the line height.
    EXPECT_FLOAT_EQ(font->lineHeight(0.0f), 20.0f);
    EXPECT_FLOAT_EQ(font->textHeight(1, 1.0f), 25.0f);
    EXPECT_FLOAT_EQ(font->textHeight(2, 1.0f), 45.0f);
    EXPECT_FLOAT_EQ(font->textHeight(0, 1.0f), 25.0f);
}

TEST_F(UIFontTest, WrapsAtSpacesAndNewlines) {
    struct Case {
        const wchar_t* text;
        float width;
        int lines;
    };
    const Case cases[] = {
        // "aa " is 26 wide, "aa bb " 52: one word per line.
        {L"aa bb cc", 30.0f, 3},
        {L"aa bb cc", 100.0f, 1},
        // A line exactly as wide as the area wraps.
        {L"aa bb", 46.0f, 2},
        {L"aa bb", 46.5f, 1},
        // A word wider than the area keeps a line of its own, unbroken.
        {L"aaaaaa b", 30.0f, 2},
        {L"a\nb", 100.0f, 2},
        // A trailing newline opens no extra line.
        {L"aa\n", 100.0f, 1},
        {L"a\n\nb", 100.0f, 3},
        {L"", 100.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines(c.text, c.width), c.lines) << "text \"" << c.text << "\" in " << c.width;
        const KX::Rect rect = layout(c.text, true, 0, 0, c.width, 200.0f);
        // layoutText reports the lines drawing produces.
        const float expected = c.lines == 0 ? 0.0f : float(c.lines) * 20.0f;
        EXPECT_FLOAT_EQ(rect.bottom - rect.top, expected) << "text \"" << c.text << "\"";
    }
    // Without word wrap everything stays on one line.
    KX::UIFont::LineSpan spans[KX::UIFont::kMaxLines];
    const std::wstring text = L"aa bb\ncc";
    EXPECT_EQ(font->wrapLines(text.data(), text.size(), false, 0.0f, 10.0f, spans), 1);
    EXPECT_EQ(spans[0].first, 0u);
    EXPECT_EQ(spans[0].last, 7u);
    EXPECT_FLOAT_EQ(spans[0].width, 66.0f);
}

TEST_F(UIFontTest, MoreLinesThanTheTableHoldsAreCutAtTheLastLine) {
    std::wstring text;
    for (int i = 0; i < 300; ++i) {
        text += L"a\n";
    }
    EXPECT_EQ(lines(text, 100.0f), KX::UIFont::kMaxLines);
    const KX::Rect rect = layout(text, true, 0, 0, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(rect.bottom, float(KX::UIFont::kMaxLines) * 20.0f);
    // One overlong line per word as well.
    std::wstring words;
    for (int i = 0; i < 300; ++i) {
        words += L"aaaa ";
    }
    EXPECT_EQ(lines(words, 10.0f), KX::UIFont::kMaxLines);
}

// Lines are laid out by 32-bit character index: text past 65535 characters
// keeps its places rather than wrapping back to the start.
TEST_F(UIFontTest, LinesOfLongTextKeepTheirCharacterIndices) {
    const std::wstring text = std::wstring(70000, L'a') + L"\nbb";
    KX::UIFont::LineSpan spans[KX::UIFont::kMaxLines];
    ASSERT_EQ(font->wrapLines(text.data(), text.size(), true, 0.0f, 1e9f, spans), 2);
    EXPECT_EQ(spans[0].first, 0u);
    EXPECT_EQ(spans[0].last, 70000u); // the newline closes the line
    EXPECT_EQ(spans[1].first, 70001u);
    EXPECT_EQ(spans[1].last, 70002u);
}

TEST_F(UIFontTest, AlignsEachLineAndTheBlockInTheArea) {
    struct Case {
        int halign, valign;
        float left, top;
    };
    // "ab" is 20 by 20 in a 100 by 60 area.
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 0, 40, 0}, {2, 0, 80, 0}, {0, 1, 0, 20}, {0, 2, 0, 40}, {2, 2, 80, 40}, {7, 9, 0, 0},
    };
    // The rect always holds the position as well as every glyph.
    for (const Case& c : cases) {
        const KX::Rect rect = layout(L"ab", false, c.halign, c.valign, 100.0f, 60.0f);
        EXPECT_EQ(rect, KX::Rect(0, 0, c.left + 20.0f, c.top + 20.0f)) << c.halign << "/" << c.valign;
    }
    const KX::Rect moved =
        font->layoutText(KX::Vector2<float>(5, 7), L"ab", false, 2, 2, 0.0f, 0.0f, 100.0f, 60.0f);
    EXPECT_EQ(moved, KX::Rect(5, 7, 105, 67));
    // Centred lines of a wrapped text each sit in the middle of the area.
    const KX::Rect wrapped = layout(L"a bb", true, 1, 1, 20.0f, 100.0f, 1.0f);
    // Lines "a " (16) and "bb" (20), 2 x 25 - 5 high: the block starts 27.5
    // down, on pixel 27; the second line 25 lower, on pixel 52.
    EXPECT_EQ(wrapped, KX::Rect(0, 0, 20, 72));
    const KX::Rect below = font->layoutText(KX::Vector2<float>(0, -50), L"a bb", true, 1, 1, 0.0f, 1.0f, 20, 100);
    EXPECT_EQ(below, KX::Rect(0, -50, 20, 22));
    // Nothing to lay out: the rect is the position.
    const KX::Rect empty = font->layoutText(KX::Vector2<float>(7, 9), L"", true, 1, 1, 0, 0, 100, 100);
    EXPECT_EQ(empty, KX::Rect(7, 9, 7, 9));
    // The colour does not matter to layout.
    font->colour = KX::Color(0x00FFFFFFu);
    EXPECT_FLOAT_EQ(layout(L"ab", false, 0, 0, 100, 60).right, 20.0f);
}

TEST_F(UIFontTest, BreakPointsFollowTheLanguage) {
    struct Case {
        const char* language;
        uint32_t c, next;
        bool isBreak;
    };
    const Case cases[] = {
        {"en", 0x20, 'a', true},      {"en", 0x0A, 'a', true},     {"en", 'a', ' ', false},
        {"en", 0x4E00, 'a', false},   {"ja", 0x4E00, 'a', true},   {"ja", 0x4E00, 0x3002, false},
        {"JA", 0x4E00, 0xFF01, false}, {"ko", 0x4E00, 0x3001, false}, {"CH", 0x100, 'x', true},
        {"ja", 0xFF, 'x', false},     {"ja", 0x20, 0xFF1F, false}, {"Ja", 0x4E00, 'a', false},
    };
    KX::ConfigManager* config = KX::ConfigManager::checkInstance();
    for (const Case& c : cases) {
        config->mCurrentLanguage = c.language;
        const KX::BreakInfo info = KX::UIFont::breakAt(c.c, c.next);
        EXPECT_EQ(info.isBreak, c.isBreak) << c.language << " U+" << std::hex << c.c << " before U+" << c.next;
        if (info.isBreak) {
            EXPECT_EQ(info.character, uint16_t(c.c));
        }
    }
    // Japanese text wraps between ideographs.
    config->mCurrentLanguage = "ja";
    const std::wstring ideographs = L"\u4E00\u4E00\u4E00";
    EXPECT_EQ(lines(ideographs, 10.0f), 1) << "ideographs without glyphs measure 0 wide";
    config->mCurrentLanguage = "en";
}

TEST(NarrowText, Utf8IsDecodedAndStrayBytesAreWidenedAsSignedBytes) {
    struct Case {
        std::string narrow;
        std::wstring wide;
    };
    const Case cases[] = {
        {"abc", L"abc"},
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xE2\x82\xAC", L"\u20AC"},
        {"\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
        {"\xE9", std::wstring(1, wchar_t(0xFFE9))},
        {"\xC3", std::wstring(1, wchar_t(0xFFC3))},
        {"\xC0\xAF", std::wstring{wchar_t(0xFFC0), wchar_t(0xFFAF)}},
        {"\xED\xA0\x80", std::wstring{wchar_t(0xFFED), wchar_t(0xFFA0), wchar_t(0xFF80)}},
        {"", L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"stale";
        KX::widenNarrowText(c.narrow, out);
        EXPECT_EQ(out, c.wide);
    }
}

// Two levels, the second at twice the resolution, found under "MIP2".
std::string twoLevelScript(const std::string& extraLevelRows) {
    return "Image = \"glyphs_png\"\nMIP2 = \"glyphs_png\"\nMIP2Scale = 2.0\n"
           "CharList = { { 32, 16, 0, 6, 20 }, { 97, 0, 0, 10, 20 }, { 97, 0, 0, 12, 20 } }\n"
           "CharList1 = { { 32, 16, 0, 12, 40 }, { 97, 0, 0, 20, 40 }, { 97, 0, 0, 24, 40 }" +
           extraLevelRows + " }\n";
}

TEST(UIFontLevels, LevelsArePackedAndTheNearestToTheScreenScaleDraws) {
    // A window 1.5 times the virtual screen.
    KXTest::FontEngine engine(96, 72, 64, 48);
    engine.add("default", "levels_fnt", twoLevelScript(", { 98, 0, 0, 1, 1 }"));
    KX::SpriteManager<KX::FastSprite>* sprites = KX::SpriteManager<KX::FastSprite>::checkInstance();
    const size_t before = sprites->getSpriteCount();
    KX::UIFont* font = KX::UIFontManager::checkInstance()->getFont("levels_fnt");
    ASSERT_EQ(font->levelCount, 2u);
    EXPECT_FLOAT_EQ(font->levels[0].scale, 1.0f);
    EXPECT_FLOAT_EQ(font->levels[1].scale, 2.0f);
    EXPECT_FLOAT_EQ(font->levels[1].glyphs[1].width, 20.0f);
    // The later of two rows for one code owns it.
    EXPECT_EQ(font->glyphRow('a'), 2);
    // The longer level table's extra row is left out.
    EXPECT_EQ(font->levels[1].glyphs.size(), 3u);
    EXPECT_EQ(font->glyphRow('b'), -1);
    EXPECT_TRUE(engine.log().contains("ERROR: Font levels_fnt: CharList1 has 4 rows, CharList 3; the extra rows "
                                      "are ignored"));

    // Equal distance from 1.5: the later level wins.
    EXPECT_EQ(font->selectLevel(), &font->levels[1]);
    EXPECT_EQ(font->levels[0].page, nullptr);
    EXPECT_NE(font->levels[1].page, nullptr);
    EXPECT_EQ(sprites->getSpriteCount(), before + 1);
    // At scale 1 the first level draws and the other page goes back.
    engine.setClientSize(64, 48);
    EXPECT_EQ(font->selectLevel(), &font->levels[0]);
    EXPECT_EQ(font->levels[1].page, nullptr);
    EXPECT_EQ(sprites->getSpriteCount(), before + 1);
    KX::UIFontManager::checkInstance()->releaseFont(font);
    EXPECT_EQ(sprites->getSpriteCount(), before);
}

using UIFontDeathTest = UIFontTest;

TEST_F(UIFontDeathTest, BrokenScriptsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* script;
        const char* message;
    };
    // Each report names the script, also as the content file at fault,
    // though its pages were opened after it.
    const Case cases[] = {
        {"Image = \"glyphs_png\"\n", ""},
        {"Image = \"glyphs_png\"\nMIP1 = \"glyphs_png\"\nCharList = { { 97, 0, 0, 1, 1 } }\n",
         "Failed to open font CharList table! "},
        {"Image = \"glyphs_png\"\nCharList = { 5 }\n", ""},
        {"Image = \"glyphs_png\"\nCharList = { { 65535, 0, 0, 1, 1 } }\n", ""},
        {"Image = \"glyphs_png\"\nCharList = { { 1e30, 0, 0, 1, 1 } }\n", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "broken" + std::to_string(n++) + "_fnt";
        engine.add("default", name, c.script);
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                KX::UIFontManager::checkInstance()->getFont(name);
                exit(0);
            },
            ::testing::ExitedWithCode(255),
            std::string("Description:\n  ") + c.message + "[^\n]*" + name +
                ".*File:\n  ui_font\n.*Last content file opened:\n  '" + name + "'")
            << c.script;
    }
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::UIFontManager::checkInstance()->getFont("missing_fnt");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to load missing_fnt in default package");
}

// Text drawn into a 128 by 64 screen at scale 1.
class UIFontDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine.startDevice()) {
            GTEST_SKIP() << "no display";
        }
        font = KX::UIFontManager::checkInstance()->getFont("test_fnt");
        font->colour = KX::Color(0xFFFFFFFFu);
        KX::TextureManager::checkInstance()->createPendingTextures();
    }
    void TearDown() override {
        if (font) {
            KX::UIFontManager::checkInstance()->releaseFont(font);
        }
    }

    // Which of the 10-unit columns starting at x0 on row y are lit, as "1"/"0".
    std::string columns(int x0, int y, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += engine.lit(x0 + i * 10 + 5, y) ? '1' : '0';
        }
        return out;
    }

    KXTest::FontEngine engine{128, 64, 128, 64};
    KX::UIFont* font = nullptr;
    const KX::Rect noClip{0, 0, 128, 64};
};

TEST_F(UIFontDrawTest, GlyphsAppearWhereTheLayoutPutsThem) {
    engine.beginFrame();
    // "a b": a at 10..20, the transparent space 20..26, b at 26..36.
    font->drawText(noClip, KX::Vector2<float>(10, 10), L"a b", false, 0, 0, 0, 0, false, true, 100, 20);
    // Right-aligned in a 100-wide area at x 0: "ab" covers 80..100.
    font->drawText(noClip, KX::Vector2<float>(0, 40), L"ab", false, 2, 0, 0, 0, false, true, 100, 20);
    engine.endFrame();
    EXPECT_TRUE(engine.lit(15, 20));
    EXPECT_FALSE(engine.lit(23, 20));
    EXPECT_TRUE(engine.lit(30, 20));
    EXPECT_FALSE(engine.lit(38, 20));
    EXPECT_FALSE(engine.lit(15, 31)) << "glyphs are 20 high";
    EXPECT_FALSE(engine.lit(78, 50));
    EXPECT_TRUE(engine.lit(82, 50));
    EXPECT_TRUE(engine.lit(98, 50));
    EXPECT_FALSE(engine.lit(101, 50));

    // The same text with clipping on only shows what lies inside the rect.
    engine.beginFrame();
    font->drawText(KX::Rect(0, 0, 15, 64), KX::Vector2<float>(10, 10), L"ab", false, 0, 0, 0, 0, true, true, 100,
                   20);
    engine.endFrame();
    EXPECT_TRUE(engine.lit(12, 20));
    EXPECT_FALSE(engine.lit(17, 20));
    EXPECT_FALSE(engine.lit(25, 20));
}

TEST_F(UIFontDrawTest, WrappedLinesStackAndLayoutAgreesWithTheDrawing) {
    engine.beginFrame();
    // Three lines of one word each, centred in a 30-wide area.
    font->drawText(noClip, KX::Vector2<float>(0, 0), L"aa bb c", true, 1, 0, 0, 0, false, true, 30, 64);
    engine.endFrame();
    // Line widths 26 ("aa "), 26 ("bb "), 10 ("c"): offsets 2, 2, 10.
    EXPECT_TRUE(engine.lit(3, 10));
    EXPECT_TRUE(engine.lit(21, 10));
    EXPECT_FALSE(engine.lit(1, 10));
    EXPECT_TRUE(engine.lit(3, 30));
    EXPECT_FALSE(engine.lit(9, 50));
    EXPECT_TRUE(engine.lit(11, 50));
    EXPECT_FALSE(engine.lit(21, 50));
    const KX::Rect rect =
        font->layoutText(KX::Vector2<float>(0, 0), L"aa bb c", true, 1, 0, 0, 0, 30, 64);
    EXPECT_EQ(rect, KX::Rect(0, 0, 28, 60));
    EXPECT_EQ(font->layoutText(KX::Vector2<float>(0, 70), L"aa bb c", true, 1, 0, 0, 0, 30, 64),
              KX::Rect(0, 70, 28, 130));
}

TEST_F(UIFontDrawTest, NothingIsDrawnInATransparentColourOrForEmptyText) {
    font->colour = KX::Color(0x00FFFFFFu);
    engine.beginFrame();
    font->drawText(noClip, KX::Vector2<float>(10, 10), L"ab", false, 0, 0, 0, 0, false, true, 100, 20);
    font->drawString(noClip, KX::Vector2<float>(10, 10), "ab", 0, 0, 0, false, KX::Vector2<float>(100, 20));
    font->colour = KX::Color(0xFFFFFFFFu);
    font->drawText(noClip, KX::Vector2<float>(10, 10), L"", false, 0, 0, 0, 0, false, true, 100, 20);
    engine.endFrame();
    EXPECT_EQ(engine.pixel(15, 20), 0u);
}

TEST_F(UIFontDrawTest, NarrowUtf8TextDrawsItsAccentedLetters) {
    engine.beginFrame();
    // U+00E9 has a glyph; the stray byte 0xE9 (code 0xFFE9) has none.
    font->drawString(noClip, KX::Vector2<float>(0, 0), "\xC3\xA9" "a", 0, 0, 0, false, KX::Vector2<float>(100, 20));
    font->drawString(noClip, KX::Vector2<float>(0, 30), "\xE9" "a", 1, 0, 0, false, KX::Vector2<float>(100, 30));
    engine.endFrame();
    EXPECT_EQ(columns(0, 10, 3), "110");
    // valign 1 centres the line in the 30-high area: rows 35..54.
    EXPECT_EQ(columns(0, 36, 3), "100");
    EXPECT_FALSE(engine.lit(5, 32));
}

TEST_F(UIFontDrawTest, TransformedTextFollowsTheMatrixAndStopsAtTheGlyphLimit) {
    engine.beginFrame();
    KX::Matrix3 at = KX::Matrix3::translation(0, 0);
    font->drawTextTransformed(KX::Vector2<float>(128, 20), at, L"aaaaaa", false, 0, 0, 0, 0, false, noClip, true, 3);
    // Twice the size, 30 units down.
    KX::Matrix3 big = KX::Matrix3::scaling(2, 2) * KX::Matrix3::translation(0, 30);
    font->drawTextTransformed(KX::Vector2<float>(128, 20), big, L"a b", false, 0, 0, 0, 0, false, noClip, true, 0);
    engine.endFrame();
    EXPECT_EQ(columns(0, 10, 6), "111000");
    // 'a' covers 0..20, the space 20..32, 'b' 32..52.
    EXPECT_TRUE(engine.lit(18, 60));
    EXPECT_FALSE(engine.lit(25, 60));
    EXPECT_TRUE(engine.lit(34, 60));
    EXPECT_TRUE(engine.lit(50, 60));
    EXPECT_FALSE(engine.lit(54, 60));

    engine.beginFrame();
    font->drawStringTransformed(KX::Matrix3::translation(40, 4), "ab", 1.0f);
    engine.endFrame();
    // With xcoeff 1 each glyph advances 15: a at 40..50, b at 55..65.
    EXPECT_TRUE(engine.lit(45, 10));
    EXPECT_FALSE(engine.lit(52, 10));
    EXPECT_TRUE(engine.lit(60, 10));
}

TEST(SnapToPixel, RoundsToTheNearestPhysicalPixel) {
    KXTest::FontEngine engine(128, 96, 64, 48);
    struct Case {
        float in, out;
    };
    // Two physical pixels per unit.
    const Case cases[] = {{1.2f, 1.0f}, {1.3f, 1.5f}, {1.25f, 1.0f}, {0.0f, 0.0f}, {-1.2f, -1.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(KX::snapToPixel(KX::Vector2<float>(c.in, c.in)).x, c.out) << c.in;
    }
}

} // namespace
