// The drawing rules the generated art relies on: tokens told apart by their
// outline alone, panels whose frame stands out from their inside, buttons lit
// from above with a darker lip below them.
#include "art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Art::Canvas;

std::vector<bool> mask(const Canvas& canvas) {
    std::vector<bool> out;
    for (uint32_t y = 0; y < canvas.height(); ++y) {
        for (uint32_t x = 0; x < canvas.width(); ++x) {
            out.push_back(canvas.alpha(x, y) >= 0.5f);
        }
    }
    return out;
}

float brightness(Art::Rgb c) { return c.r + c.g + c.b; }

TEST(TokenArt, EveryShapeHasAnOutlineOfItsOwnInsideItsBox) {
    const uint32_t size = 64;
    std::vector<std::vector<bool>> masks;
    for (const Art::TokenStyle& style : Art::kTokens) {
        SCOPED_TRACE(style.name);
        Canvas canvas(size, size);
        Art::drawToken(canvas, 0, 0, size, style);
        masks.push_back(mask(canvas));
        int covered = 0;
        for (bool inside : masks.back()) {
            covered += inside ? 1 : 0;
        }
        // Large enough to read on the board, small enough not to fill the cell.
        EXPECT_GT(covered, int(size * size) * 30 / 100);
        EXPECT_LT(covered, int(size * size) * 75 / 100);
        // Nothing is cut off at the box's edge.
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_LT(canvas.alpha(i, 0), 0.5f);
            ASSERT_LT(canvas.alpha(i, size - 1), 0.5f);
            ASSERT_LT(canvas.alpha(0, i), 0.5f);
            ASSERT_LT(canvas.alpha(size - 1, i), 0.5f);
        }
    }
    for (size_t a = 0; a < masks.size(); ++a) {
        for (size_t b = a + 1; b < masks.size(); ++b) {
            int differing = 0;
            int either = 0;
            for (size_t i = 0; i < masks[a].size(); ++i) {
                differing += masks[a][i] != masks[b][i] ? 1 : 0;
                either += masks[a][i] || masks[b][i] ? 1 : 0;
            }
            EXPECT_GT(differing * 100, either * 10)
                << Art::kTokens[a].name << " and " << Art::kTokens[b].name << " have nearly the same outline";
        }
    }
}

TEST(PanelArt, TheFrameStandsOutFromTheInsideAndTheCornersAreRound) {
    const struct {
        Art::PanelStyle style;
        uint32_t border;
    } cases[] = {{Art::PanelStyle::Window, 5}, {Art::PanelStyle::Bar, 2}, {Art::PanelStyle::Field, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        Canvas canvas(200, 80);
        Art::drawPanel(canvas, c.style, {0.5f, 0.53f, 0.62f}, Art::Palette::PaleGold, c.border);
        EXPECT_LT(canvas.alpha(0, 0), 0.5f);
        EXPECT_GT(canvas.alpha(100, 0), 0.5f);
        const float inside = brightness(canvas.colour(100, 40));
        // The edge seen from above and from below: a dark outline, a bright
        // trim or a light lip, never the inside's colour.
        const float top = brightness(canvas.colour(100, 1 + c.border / 2));
        const float bottom = brightness(canvas.colour(100, 78 - c.border / 2));
        EXPECT_GT(std::fabs(top - inside), 0.3f);
        EXPECT_GT(std::fabs(bottom - inside), 0.3f);
    }
}

// A sunk field's rim darkens toward its top and lightens toward its bottom
// without a step: a step half way down reads as two pieces badly joined.
TEST(PanelArt, AFieldsRimTurnsFromDarkToLightWithoutAStep) {
    Canvas canvas(200, 160);
    Art::drawPanel(canvas, Art::PanelStyle::Field, {0.12f, 0.14f, 0.26f}, Art::Palette::PaleGold, 0);
    float worst = 0.0f;
    for (uint32_t y = 20; y < 140; ++y) {
        worst = std::fmax(worst, std::fabs(brightness(canvas.colour(1, y)) - brightness(canvas.colour(1, y - 1))));
    }
    EXPECT_LT(worst, 0.2f);
    EXPECT_GT(brightness(canvas.colour(1, 140)) - brightness(canvas.colour(1, 20)), 1.0f) << "dark above, light below";
}

TEST(ButtonArt, TheFaceIsLitFromAboveOverADarkerLip) {
    for (const Art::Rgb face : {Art::Palette::Moss, Art::Palette::Sky}) {
        Canvas canvas(120, 60);
        Art::drawButton(canvas, face);
        const float upper = brightness(canvas.colour(60, 12));
        const float lower = brightness(canvas.colour(60, 44));
        const float lip = brightness(canvas.colour(60, 54));
        EXPECT_GT(upper, lower);
        EXPECT_GT(lower, lip);
        EXPECT_LT(canvas.alpha(0, 0), 0.5f) << "the corners are round";
    }
}

// Pieces of a picture: groups of covered texels that touch along an edge.
int pieces(const Canvas& canvas) {
    const std::vector<bool> covered = mask(canvas);
    std::vector<bool> seen(covered.size(), false);
    const int w = int(canvas.width());
    const int h = int(canvas.height());
    int count = 0;
    for (int start = 0; start < w * h; ++start) {
        if (!covered[size_t(start)] || seen[size_t(start)]) {
            continue;
        }
        ++count;
        std::vector<int> open{start};
        seen[size_t(start)] = true;
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % w;
            const int y = at / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                const int i = n[1] * w + n[0];
                if (n[0] >= 0 && n[0] < w && n[1] >= 0 && n[1] < h && covered[size_t(i)] && !seen[size_t(i)]) {
                    seen[size_t(i)] = true;
                    open.push_back(i);
                }
            }
        }
    }
    return count;
}

// Share of the texels covered by either outline that only one covers.
int differingPercent(const std::vector<bool>& a, const std::vector<bool>& b) {
    int differing = 0;
    int either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differing += a[i] != b[i] ? 1 : 0;
        either += a[i] || b[i] ? 1 : 0;
    }
    return either > 0 ? differing * 100 / either : 0;
}

// Share of the texels covered by either picture where only one covers it
// or the two colours clearly differ.
int differingLookPercent(const Canvas& a, const Canvas& b) {
    int differing = 0;
    int either = 0;
    for (uint32_t y = 0; y < a.height(); ++y) {
        for (uint32_t x = 0; x < a.width(); ++x) {
            const bool inA = a.alpha(x, y) >= 0.5f;
            const bool inB = b.alpha(x, y) >= 0.5f;
            if (!inA && !inB) {
                continue;
            }
            ++either;
            const Art::Rgb ca = a.colour(x, y);
            const Art::Rgb cb = b.colour(x, y);
            const float colour = std::fabs(ca.r - cb.r) + std::fabs(ca.g - cb.g) + std::fabs(ca.b - cb.b);
            differing += inA != inB || colour > 0.35f ? 1 : 0;
        }
    }
    return either > 0 ? differing * 100 / either : 0;
}

// A player tells the reels' symbols apart by their outline, and none of
// them passes for a token of the board; the crystal symbols show as many
// crystals as their pay grows (10, 20, 30).
TEST(SlotSymbolArt, EverySymbolHasAnOutlineOfItsOwnAndTheCrystalsCountTheirPay) {
    const uint32_t size = 64;
    std::vector<std::vector<bool>> symbols;
    std::vector<Canvas> pictures;
    for (int symbol = 0; symbol < 5; ++symbol) {
        Canvas canvas(size, size);
        Art::drawSlotSymbol(canvas, symbol);
        symbols.push_back(mask(canvas));
        pictures.push_back(canvas);
        if (symbol < 3) {
            EXPECT_EQ(pieces(canvas), symbol + 1) << "crystals of symbol " << symbol;
        } else {
            EXPECT_EQ(pieces(canvas), 1) << "symbol " << symbol << " is one picture";
        }
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_LT(canvas.alpha(i, 0) + canvas.alpha(i, size - 1) + canvas.alpha(0, i) + canvas.alpha(size - 1, i),
                      0.5f)
                << "symbol " << symbol << " is cut off at its edge";
        }
    }
    for (size_t a = 0; a < symbols.size(); ++a) {
        for (size_t b = a + 1; b < symbols.size(); ++b) {
            EXPECT_GT(differingPercent(symbols[a], symbols[b]), 25) << "symbols " << a << " and " << b;
        }
        for (const Art::TokenStyle& style : Art::kTokens) {
            Canvas token(size, size);
            Art::drawToken(token, 0, 0, size, style);
            EXPECT_GT(differingLookPercent(pictures[a], token), 50) << "symbol " << a << " looks like " << style.name;
        }
    }
}

// The lesson's hole round a level icon is clear round the icon and as dark
// as the shade round it at its square's edge, so the square does not show.
TEST(LevelHoleArt, ClearInTheMiddleAndAsDarkAsTheShadeAtTheEdge) {
    const float shade = 0.8f;
    Canvas canvas(128, 128);
    Art::drawLevelHole(canvas, shade);
    EXPECT_EQ(canvas.alpha(64, 64), 0.0f);
    EXPECT_EQ(canvas.alpha(64, 100), 0.0f) << "room for the level's number below the icon";
    for (uint32_t i = 0; i < 128; ++i) {
        for (const auto& at : {std::pair<uint32_t, uint32_t>{i, 0}, {i, 127}, {0, i}, {127, i}}) {
            ASSERT_NEAR(canvas.alpha(at.first, at.second), shade, 0.01f) << at.first << ", " << at.second;
            ASSERT_LT(brightness(canvas.colour(at.first, at.second)), 0.01f);
        }
    }
}

} // namespace
