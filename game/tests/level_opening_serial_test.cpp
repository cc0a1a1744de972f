// End to end: campaign levels opened in the game's own window as the player
// sees them, up to their first move and through a won level's end: the score
// the panel shows, the goals it lists and the key a won level gives. The game
// must be the active window to run its frames, so these tests run alone.
#include "game/core/level_stats.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/shell/profile.h"
#include "game/widgets/widget_component_helpers.h"
#include "played_game_fixture.h"
#include "shown_texts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class LevelOpening : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    // The texts the in-game panel shows, by node name.
    std::vector<GameTest::ShownText> panelTexts() const {
        std::vector<GameTest::ShownText> texts;
        M3::InGameUI* panel = level()->mIngameInterface->mPanel;
        GameTest::collectTexts("InGameUI", M3::sceneOfWidget(panel ? panel->mPanel : nullptr), texts);
        return texts;
    }
    void finishLessons() {
        M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
        for (M3::Tutorial::Lesson* lesson : tutorial->getLessons()) {
            lesson->mFinished = true;
        }
        if (M3::Tutorial::Lesson* running = tutorial->getCurrentLesson()) {
            running->finish();
        }
    }
    std::string shownPanelText(const std::string& node) const {
        for (const GameTest::ShownText& text : panelTexts()) {
            if (text.node == node) {
                return GameTest::narrow(text.text);
            }
        }
        return "(not shown)";
    }
};

TEST_F(LevelOpening, ALevelOpensWithNoPointsOnItsScore) {
    for (const char* name : {"level_1_1_lvl", "level_1_4_lvl", "level_1_6_lvl", "level_1_25_lvl"}) {
        SCOPED_TRACE(name);
        // A player who has seen the lessons: none holds the board still.
        finishLessons();
        playInPlaceOfTheStartupLevel(name);
        // The tokens drop in and land; any line they formed would go as a
        // cascade and score before the player touched the board.
        ASSERT_TRUE(waitUntil([&] { return settled(); })) << "the board never came to rest";
        passes(60);
        ASSERT_TRUE(settled());
        EXPECT_EQ(shownPanelText("score_value"), "0");
        EXPECT_EQ(level()->mLevelStats->mTotalScore, 0);
    }
}

} // namespace
