// Full screen and back on a desktop with a window manager. A level played in
// a window and then full screen: the board's frame stays around its cells,
// and the shown picture is the virtual screen fitted into the screen (on a
// desktop without a window manager full screen is a window of the configured
// size, and both pictures agree trivially). A window left from full screen
// has its title bar, by which the window manager moves it. The game's own
// pointer, drawn scaled on a full screen, is its arrow and nothing beside it.
#include "played_game_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class FullScreenBoard : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    // Points on the frame around the board: a few pixels outside each edge
    // cell's side, where the border pieces lie.
    std::vector<KX::Vector2<float>> framePoints() const {
        const M3::GameField* field = level()->mField;
        const float cw = field->mCellSize.x;
        const float ch = field->mCellSize.y;
        std::vector<KX::Vector2<float>> points;
        for (int y = 0; y < field->getHeight(); ++y) {
            points.push_back(cellOnScreen(0, y, -4.0f, ch / 2.0f));
            points.push_back(cellOnScreen(field->getWidth() - 1, y, cw + 4.0f, ch / 2.0f));
        }
        for (int x = 0; x < field->getWidth(); ++x) {
            points.push_back(cellOnScreen(x, 0, cw / 2.0f, -4.0f));
            points.push_back(cellOnScreen(x, field->getHeight() - 1, cw / 2.0f, ch + 4.0f));
        }
        return points;
    }
    std::vector<uint32_t> pixelsAt(const std::vector<KX::Vector2<float>>& points) const {
        const std::vector<uint32_t> pixels = frame();
        std::vector<uint32_t> found;
        for (const KX::Vector2<float>& p : points) {
            const int x = std::clamp(int(p.x), 0, 1023);
            const int y = std::clamp(int(p.y), 0, 767);
            found.push_back(pixels.empty() ? 0 : pixels[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF);
        }
        return found;
    }
    // The pixels once the level's opening (its lesson dimming the board)
    // has come to rest: the same twice half a second apart.
    std::vector<uint32_t> restingPixelsAt(const std::vector<KX::Vector2<float>>& points) {
        std::vector<uint32_t> last = pixelsAt(points);
        waitUntil([&] {
            passes(15);
            std::vector<uint32_t> now = pixelsAt(points);
            std::swap(now, last);
            return now == last;
        });
        return last;
    }
};

TEST_F(FullScreenBoard, TheFrameStaysAroundTheCellsWhenTheLevelGoesFullScreen) {
    playInPlaceOfTheStartupLevel("level_1_1_lvl");
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(waitForMode(false));
    const std::vector<KX::Vector2<float>> points = framePoints();
    const std::vector<uint32_t> windowed = restingPixelsAt(points);

    pushAltEnter();
    ASSERT_TRUE(waitForMode(true)) << "Alt+Enter gave no full screen";
    EXPECT_EQ(shownPictureFault(), "");
    // The board's camera is where it was: the cells did not move.
    ASSERT_EQ(framePoints().front().x, points.front().x);
    const std::vector<uint32_t> full = restingPixelsAt(points);
    int moved = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (full[i] != windowed[i]) {
            ++moved;
            ADD_FAILURE() << "the frame at (" << points[i].x << ", " << points[i].y << ") was " << std::hex
                          << windowed[i] << " in the window and is " << full[i] << " full screen";
            if (moved > 5) {
                break;
            }
        }
    }
}

class LeftFullScreen : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }
    bool startsFullScreen() const override { return true; }
    // Skipped before the game starts: a game torn down before its first pass
    // would still have its switch to full screen ahead of it.
    void SetUp() override {
        if (!desktopHasWindowManager()) {
            GTEST_SKIP() << "a desktop without a window manager draws no title bars";
        }
        if (std::system("command -v xdotool >/dev/null") != 0) {
            GTEST_SKIP() << "xdotool is needed to drag the title bar";
        }
        PlayedGame::SetUp();
    }
};

TEST_F(LeftFullScreen, TheWindowHasItsTitleBarAndTheWindowManagerMovesItByIt) {
    ASSERT_TRUE(waitForMode(true)) << "no full screen for a new profile";
    pushAltEnter();
    ASSERT_TRUE(waitForMode(false)) << "Alt+Enter gave no window with a title bar";
    EXPECT_FALSE(SDL_GetWindowFlags(shownWindow()) & SDL_WINDOW_BORDERLESS);

    // A drag of the title bar with the X server's own pointer, as a hand on
    // the mouse makes it.
    int top = 0;
    SDL_GetWindowBordersSize(shownWindow(), &top, nullptr, nullptr, nullptr);
    int x = 0, y = 0;
    SDL_GetWindowPosition(shownWindow(), &x, &y);
    const int grabX = x + 200;
    const int grabY = y - top / 2;
    const std::string drag = "xdotool mousemove " + std::to_string(grabX) + " " + std::to_string(grabY) +
                             " mousedown 1 sleep 0.3 mousemove " + std::to_string(grabX + 30) + " " +
                             std::to_string(grabY + 20) + " sleep 0.3 mousemove " + std::to_string(grabX + 60) + " " +
                             std::to_string(grabY + 40) + " sleep 0.3 mouseup 1";
    ASSERT_EQ(std::system(drag.c_str()), 0) << drag;
    int movedX = x, movedY = y;
    EXPECT_TRUE(waitUntil(
        [&] {
            SDL_GetWindowPosition(shownWindow(), &movedX, &movedY);
            return movedX == x + 60 && movedY == y + 40;
        },
        30.0))
        << "the window stayed at (" << movedX << ", " << movedY << ") from (" << x << ", " << y << ")";
}

// The game's pointer is drawn in the window's pixels at the screen's scale;
// its picture's other edges must not bleed into the quad around the arrow.
class ScaledPointer : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }
    bool startsFullScreen() const override { return true; }

    // The shown picture once a pointer move to (x, y) has been drawn.
    std::vector<uint32_t> pictureWithPointerAt(int x, int y, int& width, int& height) {
        mouse(SDL_MOUSEMOTION, x, y);
        passes(6);
        return shownPicture(width, height);
    }
};

TEST_F(ScaledPointer, TheArrowIsAllThatIsDrawnOfThePointer) {
    ASSERT_TRUE(waitForMode(true)) << "no full screen for a new profile";
    ASSERT_TRUE(reachState("MainMenuState"));
    const float scale = shownFit().scale;
    if (scale == 1.0f) {
        GTEST_SKIP() << "the screen shows the game at its own size";
    }
    // Over the plain top-left corner of the menu's background, then away.
    const int x = 60;
    const int y = 60;
    int w = 0, h = 0;
    const std::vector<uint32_t> with = pictureWithPointerAt(x, y, w, h);
    const std::vector<uint32_t> without = pictureWithPointerAt(x + 400, y + 400, w, h);
    ASSERT_FALSE(with.empty());
    ASSERT_EQ(with.size(), without.size());
    // The arrow fills x <= 0.6 y of its 16x24 texels from the tip; the
    // drawn quad is 32x32 texels. Around the arrow, two pixels clear of it,
    // the picture must be the background's.
    auto insideArrow = [&](int px, int py) {
        const float tx = float(px - x) / scale;
        const float ty = float(py - y) / scale;
        return tx < 17.0f && ty < 25.0f && tx <= ty * 0.6f + 2.0f;
    };
    const int quad = int(std::ceil(32.0f * scale)) + 2;
    int bled = 0;
    std::string where;
    for (int py = y - 2; py < y + quad; ++py) {
        for (int px = x - 2; px < x + quad; ++px) {
            if (insideArrow(px, py) && px >= x - 1 && py >= y - 1) {
                continue;
            }
            const size_t at = size_t(py) * size_t(w) + size_t(px);
            if (!pixelsNear(with[at], without[at], 12) && ++bled <= 3) {
                where += " (" + std::to_string(px - x) + ", " + std::to_string(py - y) + ")";
            }
        }
    }
    EXPECT_EQ(bled, 0) << "pixels beside the pointer's arrow, from its tip:" << where;
}

} // namespace
