// Full screen and back on a desktop with a window manager. A level played in
// a window and then full screen: the board's frame stays around its cells,
// and the shown picture is the virtual screen fitted into the screen (on a
// desktop without a window manager full screen is a window of the configured
// size, and both pictures agree trivially). A window left from full screen
// has its title bar, by which the window manager moves it. The game's own
// pointer, drawn scaled on a full screen, is its arrow and nothing beside it,
// and after each switch it stands where the desktop's pointer stands.
#include "input_manager.h"
#include "mouse_device.h"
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

// A new profile's game, full screen on a desktop whose window manager places
// and decorates the window, with xdotool to move the X server's own pointer
// as a hand on the mouse moves it.
class FullScreenUnderWindowManager : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }
    bool startsFullScreen() const override { return true; }
    // Skipped before the game starts: a game torn down before its first pass
    // would still have its switch to full screen ahead of it.
    void SetUp() override {
        if (!desktopHasWindowManager()) {
            GTEST_SKIP() << "a desktop without a window manager neither decorates nor places a window";
        }
        if (std::system("command -v xdotool >/dev/null") != 0) {
            GTEST_SKIP() << "xdotool is needed to move the desktop's pointer";
        }
        PlayedGame::SetUp();
    }
};

using LeftFullScreen = FullScreenUnderWindowManager;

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

// The X server's own pointer, moved by xdotool as a hand on the mouse moves
// it, left where it is while Alt+Enter switches between full screen and a
// window: the game draws its pointer where the desktop's pointer now stands
// in the window, before the mouse moves again.
class PointerAcrossModeSwitch : public FullScreenUnderWindowManager {
protected:
    static bool movePointer(int desktopX, int desktopY) {
        const std::string move = "xdotool mousemove " + std::to_string(desktopX) + " " + std::to_string(desktopY);
        return std::system(move.c_str()) == 0;
    }
    // The desktop point in the window's pixels.
    std::pair<int, int> inWindow(int desktopX, int desktopY) const {
        int x = 0, y = 0;
        SDL_GetWindowPosition(shownWindow(), &x, &y);
        return {desktopX - x, desktopY - y};
    }
    // The share of the points inside the arrow's body, drawn with its tip at
    // the window's pixel (x, y), that differ from the game's picture under
    // it: the pointer is drawn over the fitted picture, so where it stands
    // the shown window is not the game's screen.
    double arrowShownAt(int x, int y) const {
        int w = 0, h = 0;
        const std::vector<uint32_t> shown = shownPicture(w, h);
        const std::vector<uint32_t> drawn = frame();
        const ShownFit fit = shownFit();
        int points = 0;
        int differing = 0;
        for (int ty = 6; ty <= 20; ty += 2) {
            for (int tx = 2; float(tx) <= float(ty) * 0.6f - 2.0f; tx += 2) {
                const int px = x + int(float(tx) * fit.scale);
                const int py = y + int(float(ty) * fit.scale);
                const int vx = int((float(px) + 0.5f - fit.x) / fit.scale);
                const int vy = int((float(py) + 0.5f - fit.y) / fit.scale);
                ++points;
                if (shown.empty() || drawn.empty() || px < 0 || py < 0 || px >= w || py >= h || vx < 0 || vy < 0 ||
                    vx >= 1024 || vy >= 768) {
                    continue;
                }
                if (!pixelsNear(shown[size_t(py) * size_t(w) + size_t(px)], drawn[size_t(vy) * 1024 + size_t(vx)], 40)) {
                    ++differing;
                }
            }
        }
        return double(differing) / double(points);
    }
    // Frames until the arrow is drawn with its tip at the window's pixel
    // `at` and not at `away`; a few frames are all a switch may take.
    ::testing::AssertionResult arrowDrawnAt(std::pair<int, int> at, std::pair<int, int> away) {
        const KX::MouseDevice* mouse = KX::InputManager::checkInstance()->getMouse();
        const ::testing::AssertionResult drawn = waitUntil(
            [&] {
                return mouse->getX() == at.first && mouse->getY() == at.second &&
                       arrowShownAt(at.first, at.second) >= 0.8 && arrowShownAt(away.first, away.second) <= 0.2;
            },
            0.5);
        if (!drawn) {
            return ::testing::AssertionFailure()
                   << "the game's pointer is at (" << mouse->getX() << ", " << mouse->getY()
                   << ") where the desktop's is at (" << at.first << ", " << at.second << "); share of the arrow shown there "
                   << arrowShownAt(at.first, at.second) << ", at (" << away.first << ", " << away.second << ") "
                   << arrowShownAt(away.first, away.second);
        }
        return drawn;
    }
};

TEST_F(PointerAcrossModeSwitch, TheDrawnPointerStandsWhereTheDesktopsPointerIsAfterEachSwitch) {
    ASSERT_TRUE(waitForMode(true)) << "no full screen for a new profile";
    ASSERT_TRUE(reachState("MainMenuState"));
    // Points inside the window wherever the window manager puts it on the
    // desktop, over the menu's plain background.
    struct Step {
        bool fullScreenAfter;
        int desktopX, desktopY;
    };
    const auto [dw, dh] = desktopSize();
    const Step steps[] = {{false, dw / 2 - 200, dh / 2 - 150}, {true, dw / 2 + 120, dh / 2 - 170}};
    for (const Step& step : steps) {
        ASSERT_TRUE(movePointer(step.desktopX, step.desktopY));
        const std::pair<int, int> before = inWindow(step.desktopX, step.desktopY);
        ASSERT_TRUE(arrowDrawnAt(before, {before.first + 300, before.second + 200}))
            << "the game did not follow the pointer moved before the switch";
        pushAltEnter();
        ASSERT_TRUE(waitForMode(step.fullScreenAfter));
        const std::pair<int, int> after = inWindow(step.desktopX, step.desktopY);
        ASSERT_NE(after, before) << "the switch left the window where it was";
        EXPECT_TRUE(arrowDrawnAt(after, before))
            << (step.fullScreenAfter ? "after the switch to full screen" : "after the switch to a window");
    }
}

} // namespace
