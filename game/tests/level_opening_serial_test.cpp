// End to end: campaign levels opened in the game's own window as the player
// sees them, up to their first move and through a won level's end: the score
// the panel shows, the goals it lists and the key a won level gives. The game
// must be the active window to run its frames, so these tests run alone.
#include "game/core/available_moves_visualizer.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_stats.h"
#include "game/level/finish_level_ui.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/screens/start_level_ui.h"
#include "game/shell/profile.h"
#include "game/widgets/widget_component_helpers.h"
#include "played_game_fixture.h"
#include "scene/sprite_scene_node.h"
#include "shown_texts.h"

#include <algorithm>
#include <functional>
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

// Each gem is drawn in the middle of its cell: as much of the cell shows on
// its left as on its right, above as below.
TEST_F(LevelOpening, GemsAreDrawnInTheMiddleOfTheirCells) {
    finishLessons();
    playInPlaceOfTheStartupLevel("level_1_1_lvl");
    ASSERT_TRUE(waitUntil([&] { return settled(); })) << "the board never came to rest";
    passes(30);
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    auto lit = [&](int x, int y) {
        const uint32_t c = pixels[size_t(y * 1024 + x)];
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 150;
    };
    // A crystal riding on a gem sparkles over its corner, into the next
    // cells: only cells with plain gems all around are measured.
    const M3::GameField* field = level()->mField;
    auto plainAround = [&](int cx, int cy) {
        for (int y = cy - 1; y <= cy + 1; ++y) {
            for (int x = cx - 1; x <= cx + 1; ++x) {
                const M3::GameFieldCell* cell = field->getCell(x, y);
                if (cell && cell->mToken && cell->mToken->mComponentCount != 1) {
                    return false;
                }
            }
        }
        return field->getCell(cx, cy) && field->getCell(cx, cy)->mToken;
    };
    int measured = 0;
    for (int cy = 0; cy < field->getHeight(); ++cy) {
        for (int cx = 0; cx < field->getWidth(); ++cx) {
            if (!plainAround(cx, cy)) {
                continue;
            }
            ++measured;
            SCOPED_TRACE(std::to_string(cx) + ", " + std::to_string(cy));
            const KX::Vector2<float> a = cellOnScreen(cx, cy, 0.0f, 0.0f);
            const KX::Vector2<float> b = cellOnScreen(cx + 1, cy + 1, 0.0f, 0.0f);
            const int x0 = int(a.x) + 2, y0 = int(a.y) + 2, x1 = int(b.x) - 2, y1 = int(b.y) - 2;
            int left = x1, right = x0, top = y1, bottom = y0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    if (lit(x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            ASSERT_LT(left, right) << "no gem drawn in the cell";
            EXPECT_NEAR(left - x0, x1 - right, 5) << "left and right of the gem";
            EXPECT_NEAR(top - y0, y1 - bottom, 5) << "above and below the gem";
        }
    }
    EXPECT_GE(measured, 10);
}

// Level 6 shows a key on the map: its extra goal is on the panel while it is
// played, and winning it past those points puts the key in the profile and
// shows it in the won window.
TEST_F(LevelOpening, WinningAKeyLevelPastItsPointsEarnsTheKey) {
    finishLessons();
    playInPlaceOfTheStartupLevel("level_1_6_lvl");
    const int points = additionalGoalPoints();
    ASSERT_GT(points, 0);
    passes(10);
    EXPECT_EQ(shownPanelText("agoal_text"), points % 1000 ? std::to_string(points) : std::to_string(points / 1000) + "K")
        << "the key's exact points";

    M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    const int keys = profile->mGamePlayParams.mKeyCount;
    playBiggestMoves(40);
    ASSERT_TRUE(waitUntil([&] { return level()->getFlowState() == Flow::Finished; }));
    ASSERT_TRUE(level()->mLevelWon);
    const int score = level()->mLevelStats->mTotalScore;
    ASSERT_GE(score, points) << "the level's points are what wins it";
    EXPECT_EQ(profile->mGamePlayParams.mKeyCount, keys + 1);
    const auto& done = profile->mGamePlayParams.mCompletedKeyLevelsList;
    EXPECT_NE(std::find(done.begin(), done.end(), "level_1_6_lvl"), done.end());

    // The won window says so: the extra goal's points ticked and the key in
    // the row.
    M3::FinishLevelUI* window = level()->mIngameInterface->mFinishLevel;
    ASSERT_TRUE(waitUntil([&] { return window->mWidget && window->mWidget->mShown; }));
    passes(30);
    AE::ISceneNode* panel = window->mScene->findChild("additional_goal_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(GameTest::visibleInScene(panel->findChild("check_icon")));
    EXPECT_FALSE(panel->findChild("failed_icon")->mVisible);
    std::vector<GameTest::ShownText> texts;
    GameTest::collectTexts("FinishLevelWnd", panel, texts);
    std::string shownPoints = "(not shown)";
    for (const GameTest::ShownText& text : texts) {
        shownPoints = text.node == "text" ? GameTest::narrow(text.text) : shownPoints;
    }
    EXPECT_EQ(shownPoints, std::to_string(points));
    AE::ISceneNode* slots = window->mScene->findChild("kies");
    ASSERT_NE(slots, nullptr);
    ASSERT_GT(slots->getChildren().size(), size_t(keys));
    EXPECT_TRUE(GameTest::visibleInScene(slots->getChildren()[size_t(keys)])) << "the new key's slot";
}

// A player who waits is shown a move: a ring around its two gems, centred
// between them, that leaves the gems themselves clear.
TEST_F(LevelOpening, AMoveHintRingsItsTwoGemsWithoutVeilingThem) {
    finishLessons();
    playInPlaceOfTheStartupLevel("level_1_25_lvl");
    ASSERT_TRUE(waitUntil([&] { return settled(); })) << "the board never came to rest";
    const std::vector<uint32_t> before = frame();
    M3::AvailableMovesVisualizer* hints = level()->mMoveHints;
    ASSERT_TRUE(waitUntil([&] { return !hints->mActive.empty(); })) << "no hint after the idle time";
    passes(12);
    const M3::HintEntry* hint = hints->mActive.front();
    const KX::Vector2<float> a = cellOnScreen(hint->mFirst.x, hint->mFirst.y, 52.5f, 52.5f);
    const KX::Vector2<float> b = cellOnScreen(hint->mSecond.x, hint->mSecond.y, 52.5f, 52.5f);
    ASSERT_NE(hint->mScene, nullptr);
    AE::ISceneNode* ring = hint->mScene->findChild("pulse");
    ASSERT_NE(ring, nullptr);
    const KX::Vector2<float> centre = ring->mWorldMatrix.transformPoint(KX::Vector2<float>(32.0f, 32.0f));
    EXPECT_NEAR(centre.x, (a.x + b.x) / 2.0f, 1.5f);
    EXPECT_NEAR(centre.y, (a.y + b.y) / 2.0f, 1.5f);
    const std::vector<uint32_t> during = frame();
    for (const KX::Vector2<float>& gem : {a, b}) {
        const size_t at = size_t(int(gem.y) * 1024 + int(gem.x));
        for (int shift : {0, 8, 16}) {
            EXPECT_NEAR(int((before[at] >> shift) & 0xFF), int((during[at] >> shift) & 0xFF), 24)
                << std::hex << before[at] << " became " << during[at];
        }
    }
}

// The start window of a level with an extra goal names it beside the level's
// goal, clear of the booster buttons below.
TEST_F(LevelOpening, TheStartWindowKeepsTheExtraGoalClearOfTheBoosters) {
    finishLessons();
    playInPlaceOfTheStartupLevel("level_1_4_lvl");
    level()->mIngameInterface->showStartLevelWindow();
    auto* window = dynamic_cast<M3::StartLevelUI*>(level()->mIngameInterface->mStartLevel);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->getWidget() && window->getWidget()->mShown; }));
    passes(40);
    AE::ISceneNode* scene = M3::sceneOfWidget(window->getWidget());
    ASSERT_NE(scene, nullptr);
    std::vector<GameTest::ShownText> texts;
    GameTest::collectTexts("StartLevelWnd", scene, texts);
    std::vector<KX::Rect> buttons;
    std::function<void(AE::ISceneNode*)> collect = [&](AE::ISceneNode* node) {
        if (!node->mVisible) {
            return;
        }
        auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node);
        if (sprite && (node->mName == "btn_select_booster" || node->mName == "lock_icon")) {
            const KX::Vector2<float> size = sprite->getSize();
            const KX::Matrix3& m = sprite->mWorldMatrix;
            buttons.emplace_back(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
        }
        for (AE::ISceneNode* child : node->getChildren()) {
            collect(child);
        }
    };
    collect(scene);
    ASSERT_GE(buttons.size(), 7u) << "a button or a lock for each of the seven boosters";
    const std::string extraGoal = std::to_string(level()->mLevelLoader->mLevelInfo.mAdditionalGoalPoints);
    bool extraGoalShown = false;
    for (const GameTest::ShownText& text : texts) {
        extraGoalShown = extraGoalShown || GameTest::narrow(text.text) == extraGoal;
        for (const KX::Rect& button : buttons) {
            EXPECT_FALSE(GameTest::overlaps(text.glyphs, button)) << GameTest::describe(text);
        }
    }
    EXPECT_TRUE(extraGoalShown);
    for (const std::string& fault : GameTest::readabilityFaults(texts)) {
        ADD_FAILURE() << fault;
    }
}

// The start window shows the level's goal with its picture and its words, for
// the goals of every kind the campaign asks for: one child of the goal's icon
// is shown, drawn over the window's panel, and every text beside it is found.
TEST_F(LevelOpening, TheStartWindowShowsAPictureOfEachKindOfGoal) {
    finishLessons();
    playInPlaceOfTheStartupLevel("level_1_1_lvl");
    struct Case {
        const char* level;
        const char* icon;
    };
    for (const Case& c : {Case{"level_1_1_lvl", "LevelGoalScoreNPoints"}, Case{"level_1_2_lvl", "token_red"},
                          Case{"level_1_5_lvl", "LevelGoalGatherCrystals"}, Case{"level_1_18_lvl", "LevelGoalDestroyFireflys"},
                          Case{"level_1_23_lvl", "Bottle"}, Case{"level_1_28_lvl", "GoldGameElement"},
                          Case{"level_1_36_lvl", "room_tile"}}) {
        SCOPED_TRACE(c.level);
        auto* window = dynamic_cast<M3::StartLevelUI*>(level()->mIngameInterface->mStartLevel);
        ASSERT_NE(window, nullptr);
        window->showFor(c.level);
        ASSERT_TRUE(waitUntil([&] { return window->getWidget() && window->getWidget()->mShown; }));
        passes(40);
        AE::ISceneNode* scene = M3::sceneOfWidget(window->getWidget());
        ASSERT_NE(scene, nullptr);
        AE::ISceneNode* icon = nullptr;
        for (const char* panel : {"one_goal", "two_goal"}) {
            AE::ISceneNode* node = scene->findChild(panel);
            if (node && node->mVisible) {
                AE::ISceneNode* goals = node->findChild("goals_panel");
                icon = goals ? goals->findChild("icon") : nullptr;
            }
        }
        ASSERT_NE(icon, nullptr) << "no goal panel shown";
        std::vector<std::string> shown;
        for (AE::ISceneNode* child : icon->getChildren()) {
            if (child->mVisible) {
                shown.push_back(child->mName);
            }
        }
        ASSERT_EQ(shown, std::vector<std::string>{c.icon});
        std::vector<GameTest::ShownText> texts;
        GameTest::collectTexts("StartLevelWnd", icon->mParent, texts);
        for (const GameTest::ShownText& text : texts) {
            EXPECT_NE(GameTest::narrow(text.text), "!ERROR!") << "the goal's text has no words: " << text.node;
        }
        // The picture's middle against the panel beside it.
        AE::ISceneNode* picture = icon->findChild(c.icon);
        const KX::Vector2<float> size = picture->getSize();
        const KX::Vector2<float> middle = picture->mWorldMatrix.transformPoint(KX::Vector2<float>(size.x / 2.0f, size.y / 2.0f));
        const KX::Vector2<float> beside = picture->mWorldMatrix.transformPoint(KX::Vector2<float>(-12.0f, size.y / 2.0f));
        const std::vector<uint32_t> pixels = frame();
        ASSERT_FALSE(pixels.empty());
        auto at = [&](const KX::Vector2<float>& p) { return pixels[size_t(int(p.y)) * 1024 + size_t(int(p.x))] & 0xFFFFFF; };
        EXPECT_NE(at(middle), at(beside)) << std::hex << "the picture shows the panel's " << at(beside);
        // Closed the quick way: its Close in a level leads to the map.
        window->getWidget()->hideForcibly();
        passes(10);
    }
}

// The first level's welcome names what the player will find on the left: the
// score, since its goal is points; the panel then shows the score there and
// no goals heading over an empty column. The swap lesson after it says how to
// move from a box beside the board, which hides none of its gems.
TEST_F(LevelOpening, TheFirstLessonsNameWhatThePanelShowsAndLeaveTheBoardInSight) {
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
    const KX::Vector2<float> boardCorner = cellOnScreen(0, 0, 0.0f, 0.0f);
    const KX::Vector2<float> boardFar = cellOnScreen(level()->mField->getWidth(), level()->mField->getHeight(), 0.0f, 0.0f);
    const float boardLeft = boardCorner.x;
    {
        AE::ISceneNode* lesson = tutorial->getCurrentLesson()->mScene;
        ASSERT_NE(lesson, nullptr);
        auto* box = dynamic_cast<AE::SpriteSceneNode*>(lesson->findChild("panel"));
        ASSERT_NE(box, nullptr);
        const KX::Matrix3& m = box->mWorldMatrix;
        const KX::Vector2<float> size = box->getSize();
        const KX::Rect drawn(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
        const bool apart = drawn.right <= boardCorner.x || drawn.left >= boardFar.x || drawn.bottom <= boardCorner.y ||
                           drawn.top >= boardFar.y;
        EXPECT_TRUE(apart) << "the swap lesson's box (" << drawn.left << ", " << drawn.top << ")-(" << drawn.right
                           << ", " << drawn.bottom << ") covers gems of the board (" << boardCorner.x << ", "
                           << boardCorner.y << ")-(" << boardFar.x << ", " << boardFar.y << ")";
        std::vector<GameTest::ShownText> lessonTexts;
        GameTest::collectTexts("swap lesson", lesson, lessonTexts);
        ASSERT_EQ(lessonTexts.size(), 1u);
        EXPECT_EQ(GameTest::narrow(lessonTexts[0].text), "Drag a gem onto its neighbour, or click both, to swap them.");
        EXPECT_GE(lessonTexts[0].glyphs.left, drawn.left);
        EXPECT_GE(lessonTexts[0].glyphs.top, drawn.top);
        EXPECT_LE(lessonTexts[0].glyphs.right, drawn.right);
        EXPECT_LE(lessonTexts[0].glyphs.bottom, drawn.bottom);
    }
    bool scoreShown = false;
    bool targetShown = false;
    bool heading = false;
    for (const GameTest::ShownText& shown : panelTexts()) {
        heading = heading || shown.node == "goals_caption";
        // The goals heading stands over the points to reach.
        targetShown = targetShown || (shown.node == "value" && GameTest::narrow(shown.text) == "2000");
        if (shown.node == "score_value") {
            scoreShown = true;
            EXPECT_EQ(GameTest::narrow(shown.text), "0");
            EXPECT_LT(shown.glyphs.right, boardLeft) << "left of the board";
        }
    }
    EXPECT_TRUE(scoreShown);
    EXPECT_TRUE(targetShown) << "the points to reach";
    EXPECT_EQ(heading, targetShown) << "a goals heading over no goal";
}

} // namespace
