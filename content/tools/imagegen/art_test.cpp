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

} // namespace
