// Full screen and back on a desktop with a window manager. A level played in
// a window and then full screen: the board's frame stays around its cells,
// and the shown picture is the virtual screen fitted into the screen (on a
// desktop without a window manager full screen is a window of the configured
// size, and both pictures agree trivially). A window left from full screen
// has its title bar, by which the window manager moves it.
#include "played_game_fixture.h"

#include <gtest/gtest.h>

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

} // namespace
