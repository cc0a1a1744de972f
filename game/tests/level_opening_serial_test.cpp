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

// The first level's welcome names what the player will find on the left: the
// score, since its goal is points; the panel then shows the score there and
// no goals heading over an empty column.
TEST_F(LevelOpening, TheWelcomeNamesWhatThePanelShows) {
    playInPlaceOfTheStartupLevel("level_1_1_lvl");
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    ASSERT_TRUE(waitUntil([&] {
        return tutorial->getCurrentLesson() && tutorial->getCurrentLesson()->mId == 1101 &&
               tutorial->getCurrentLesson()->mShown;
    }));
    KX::UIWidget* window = tutorial->getCurrentLesson()->mWindow;
    ASSERT_NE(window, nullptr);
    AE::ISceneNode* scene = M3::sceneOfWidget(window);
    auto* text = dynamic_cast<AE::TextSceneNode*>(scene ? scene->findChild("text") : nullptr);
    ASSERT_NE(text, nullptr);
    const std::string words = GameTest::narrow(text->mDisplayText);
    EXPECT_NE(words.find("score"), std::string::npos) << words;
    EXPECT_EQ(words.find("goals"), std::string::npos) << words;

    KX::UIWidget* ok = window->findChild("btn_ok");
    ASSERT_NE(ok, nullptr);
    const KX::Vector2<float> corner = ok->getAbsolutePosition();
    click(int(corner.x + ok->getSize().x / 2.0f), int(corner.y + ok->getSize().y / 2.0f));
    ASSERT_TRUE(waitUntil([&] {
        return tutorial->getCurrentLesson() && tutorial->getCurrentLesson()->mId == 1102 &&
               tutorial->getCurrentLesson()->mShown;
    }));
    passes(30);
    const float boardLeft = cellOnScreen(0, 0, 0.0f, 0.0f).x;
    bool scoreShown = false;
    for (const GameTest::ShownText& text : panelTexts()) {
        EXPECT_NE(text.node, "goals_caption") << "a goals heading over no goal";
        if (text.node == "score_value") {
            scoreShown = true;
            EXPECT_EQ(GameTest::narrow(text.text), "0");
            EXPECT_LT(text.glyphs.right, boardLeft) << "left of the board";
        }
    }
    EXPECT_TRUE(scoreShown);
}

} // namespace
