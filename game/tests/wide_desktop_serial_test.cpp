// Full screen on a desktop wider than the game's 4:3 screen, such as the
// common 1920 by 1080: the game's screen stands between black bars and shows
// what a window of the configured size shows. ctest runs these tests on a
// display of that size (they skip on a narrower one). The game must be the
// active window to run its frames, so they run alone.
#include "game/screens/level_selection_menu.h"
#include "game/screens/map_level.h"
#include "game/screens/map_state.h"
#include "game/screens/tutorial.h"
#include "scene/scene_node.h"
#include "played_game_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class WideDesktop : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }
    bool startsFullScreen() const override { return true; }

    void SetUp() override {
        PlayedGame::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const auto [w, h] = desktopSize();
        if (w * 3 <= h * 4) {
            GTEST_SKIP() << "a desktop of " << w << "x" << h << " is not wider than 4:3";
        }
    }

    // The map as a player who has seen its first lesson finds it: nothing
    // dims it.
    void openMapWithoutLessons() {
        ASSERT_TRUE(waitForState("MapState"));
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        for (M3::Tutorial::Lesson* lesson : tutorial->getLessons()) {
            lesson->mFinished = true;
        }
        tutorial->finishCurrentLessonIf({1001});
        passes(30);
    }

    const AE::ISceneNode* firstLevelIcon() const {
        const auto* map = static_cast<M3::MapState*>(M3::AppStateManager::checkInstance()->findState("MapState"));
        M3::MapLevel* level = map->getLevelSelectionMenu()->findLevel("level_1_1_lvl");
        return level ? level->getClickNode() : nullptr;
    }

    // The columns of the game's screen, from its left edge, where the map's
    // ground is not drawn (near black), between the map's top and bottom bars.
    std::string blackColumnsAtTheLeft() const {
        const std::vector<uint32_t> pixels = frame();
        if (pixels.empty()) {
            return "no picture to read";
        }
        int black = 0;
        for (int x = 0; x < 1024; ++x) {
            int dark = 0;
            int seen = 0;
            for (int y = 150; y < 650; y += 10) {
                const uint32_t p = pixels[size_t(y) * 1024 + size_t(x)];
                dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 12 ? 1 : 0;
                ++seen;
            }
            if (dark * 2 < seen) {
                break;
            }
            ++black;
        }
        if (black == 0) {
            return "";
        }
        std::ostringstream out;
        out << "the first " << black << " columns of the game's screen show no map";
        return out.str();
    }
};

TEST_F(WideDesktop, TheMapFillsTheGamesScreenBetweenTheBars) {
    ASSERT_TRUE(waitForMode(true)) << "a new profile did not start full screen";
    openMapWithoutLessons();
    EXPECT_EQ(shownPictureFault(), "");
    EXPECT_EQ(blackColumnsAtTheLeft(), "");
    const AE::ISceneNode* first = firstLevelIcon();
    ASSERT_NE(first, nullptr);
    const KX::Vector2<float> fullScreen = first->mWorldPosition;

    // The same map in a window of the configured size, where the screen is
    // neither cut nor barred: the first level stands where full screen shows
    // it.
    pushAltEnter();
    ASSERT_TRUE(waitForMode(false));
    passes(30);
    EXPECT_EQ(blackColumnsAtTheLeft(), "");
    first = firstLevelIcon();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->mWorldPosition.x, fullScreen.x, 1.0f);
    EXPECT_NEAR(first->mWorldPosition.y, fullScreen.y, 1.0f);
}

} // namespace
