// The windows of a level as the player sees them in the game's own window.
// The panel beside the board keeps to the column left of it, and a level
// with a time limit shows the time left while one without shows no clock;
// the finished and failed windows show every text on top, inside its box,
// readable against what is drawn behind it, and so does the banner that
// drops over the board as a new player wins the first level.
#include "game/core/game_field.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_stats.h"
#include "game/widgets/scene_text.h"
#include "game/level/finish_level_ui.h"
#include "game/level/goal_slot_filler.h"
#include "game/level/in_game_ui.h"
#include "game/level/level_failed_ui.h"
#include "scene/scene_node.h"
#include "game/level/ingame_interface.h"
#include "game/powerups/totems_panel.h"
#include "game/screens/tutorial.h"
#include "game/widgets/widget_component_helpers.h"
#include "ui/ui_manager.h"
#include "played_game_fixture.h"
#include "shown_texts.h"
#include "walking_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace {

using namespace GameTest;

class InGamePanel : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    void openLevel(const char* name) {
        // A player who has seen every lesson: none covers the panel.
        for (M3::Tutorial::Lesson* lesson : M3::Tutorial::checkInstance()->getLessons()) {
            lesson->mFinished = true;
        }
        playInPlaceOfTheStartupLevel(name);
        if (HasFatalFailure()) {
            return;
        }
        // The panel's slide-in and a few seconds of play.
        passes(60);
    }
    AE::ISceneNode* panelScene() const {
        return M3::sceneOfWidget(panel()->mPanel);
    }
    // The cells' rectangle on the virtual screen.
    KX::Rect board() const {
        const M3::GameField* field = level()->mField;
        const KX::Vector2<float> a = cellOnScreen(0, 0, 0.0f, 0.0f);
        const KX::Vector2<float> b =
            cellOnScreen(field->getWidth() - 1, field->getHeight() - 1, field->mCellSize.x, field->mCellSize.y);
        return KX::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    // Every sprite of the panel that draws something, by name and rectangle.
    static void drawnSprites(AE::ISceneNode* node, std::vector<std::pair<std::string, KX::Rect>>& out) {
        if (!node || !node->mVisible) {
            return;
        }
        if (auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node)) {
            const KX::Vector2<float> size = sprite->getSize();
            const KX::Matrix3& m = sprite->mWorldMatrix;
            const KX::Rect rect(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
            if (visibleInScene(sprite) && rect.right - rect.left > kSlack && rect.bottom - rect.top > kSlack) {
                out.emplace_back(node->mName, rect);
            }
        }
        for (AE::ISceneNode* child : node->getChildren()) {
            drawnSprites(child, out);
        }
    }
    // keyPoints above 0 give the level an extra goal of those points.
    void expectEndWindowReadable(int points, const char* name, int keyPoints = 0);
    // The seconds of the level's clock; 0 for a level without one.
    int timeLimit() const {
        for (const M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
            if (const auto* finish = dynamic_cast<const M3::LevelGoalFinishInNSeconds*>(goal)) {
                return finish->mTarget;
            }
            if (const auto* play = dynamic_cast<const M3::LevelGoalPlayNSeconds*>(goal)) {
                return play->mTarget;
            }
        }
        return 0;
    }
    bool timed() const { return timeLimit() > 0; }
};

// Every text of the window is readable and drawn on top of what lies under it.
void expectReadable(const std::vector<ShownText>& texts, const std::vector<uint32_t>& pixels) {
    for (const std::string& fault : readabilityFaults(texts)) {
        ADD_FAILURE() << fault;
    }
    for (const ShownText& t : texts) {
        EXPECT_GE(drawnContrast(t, pixels, 1024, 768), kLeastContrast) << describe(t);
    }
}

// "01 : 27": two digits, a spaced colon, two digits.
bool showsTime(const std::wstring& text) {
    return text.size() == 7 && std::iswdigit(text[0]) && std::iswdigit(text[1]) && text.substr(2, 3) == L" : " &&
           std::iswdigit(text[5]) && std::iswdigit(text[6]);
}

// The share of a text's glyph rectangle drawn in the text's own colour: none
// when something else is drawn over the text.
double ownColourShare(const ShownText& t, const std::vector<uint32_t>& frame) {
    int near = 0;
    int all = 0;
    const double own = luminance(t.colour);
    for (int y = int(t.glyphs.top); y < int(t.glyphs.bottom); ++y) {
        for (int x = int(t.glyphs.left); x < int(t.glyphs.right); ++x) {
            const double drawn = luminance(frame[size_t(y * 1024 + x)]);
            near += (std::max(own, drawn) + 0.05) / (std::min(own, drawn) + 0.05) < 1.3 ? 1 : 0;
            ++all;
        }
    }
    return all ? double(near) / all : 0.0;
}

TEST_F(InGamePanel, KeepsLeftOfTheBoardReadableAndShowsTheTimeLeftOnlyInTimedLevels) {
    // A score and moves level, an endless timed one, one with three goal
    // slots, one with a crystal goal and an additional goal.
    for (const char* name : {"level_1_1_lvl", "level_1_13_lvl", "demo_level_elements_xml", "level_1_8_lvl"}) {
        SCOPED_TRACE(name);
        openLevel(name);
        if (HasFatalFailure()) {
            return;
        }
        // A quarter of the time gone: the time bar has a length to show,
        // which a few seconds of a long limit do not give it.
        level()->mLevelStats->mPlayTime = timeLimit() / 4.0f;
        passes(10);
        std::vector<ShownText> texts;
        collectTexts("InGameUI", panelScene(), texts);
        ASSERT_FALSE(texts.empty());
        const KX::Rect cells = board();
        std::vector<std::pair<std::string, KX::Rect>> sprites;
        drawnSprites(panelScene(), sprites);
        for (const auto& [sprite, rect] : sprites) {
            EXPECT_FALSE(overlaps(rect, cells)) << sprite << " lies over the board from x " << rect.left << " to "
                                                << rect.right << ", y " << rect.top << " to " << rect.bottom;
        }
        const std::vector<uint32_t> pixels = frame();
        ASSERT_FALSE(pixels.empty());
        expectReadable(texts, pixels);
        int clocks = 0;
        for (const ShownText& t : texts) {
            EXPECT_FALSE(overlaps(t.glyphs, cells)) << "over the board: " << describe(t);
            if (showsTime(t.text)) {
                ++clocks;
                EXPECT_GT(ownColourShare(t, pixels), 0.05) << "the time left is drawn over: " << describe(t);
            }
        }
        EXPECT_EQ(clocks, timed() ? 1 : 0) << "a clock shows exactly in a timed level";
        bool barDrawn = false;
        for (const auto& entry : sprites) {
            barDrawn = barDrawn || entry.first == "bar";
        }
        EXPECT_EQ(barDrawn, timed()) << "the time bar shows exactly in a timed level";
    }
}

// The window that ends a level, with every text on top and readable: a
// score goal of the given points, and one move made.
void InGamePanel::expectEndWindowReadable(int points, const char* name, int keyPoints) {
    openLevel("level_1_1_lvl");
    if (HasFatalFailure()) {
        return;
    }
    level()->mLevelLoader->mLevelInfo.mAdditionalGoalPoints = keyPoints;
    for (M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
        if (auto* score = dynamic_cast<M3::LevelGoalScoreNPoints*>(goal)) {
            score->mTarget = points;
        }
    }
    if (points != 1) {
        // One move is over a limit of none.
        limitMoves(0);
    }
    for (int i = 0; i < 300 && !settled(); ++i) {
        pass();
    }
    const std::optional<Move> move = findMove();
    ASSERT_TRUE(move.has_value());
    clickCell(move->ax, move->ay);
    clickCell(move->bx, move->by);
    M3::IngameInterface* windows = level()->mIngameInterface;
    KX::UIWidget* shown = nullptr;
    for (int i = 0; i < 900 && !shown; ++i) {
        pass();
        KX::UIWidget* w = points == 1 ? windows->mFinishLevel->mWidget : windows->mLevelFailed->mWidget;
        shown = w && w->mShown && w->mVisible ? w : nullptr;
    }
    ASSERT_NE(shown, nullptr) << "the window never showed";
    ASSERT_EQ(shown->mName, name);
    // Its show animation and the counters' roll.
    passes(90);
    std::vector<ShownText> texts;
    collectWindows(shown, texts);
    ASSERT_GE(texts.size(), 3u);
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    expectReadable(texts, pixels);
    for (const ShownText& t : texts) {
        EXPECT_GT(ownColourShare(t, pixels), 0.05) << "drawn over: " << describe(t);
    }
}

TEST_F(InGamePanel, TheFinishedWindowShowsEveryTextOnTop) {
    expectEndWindowReadable(1, "FinishLevelWnd");
    EXPECT_FALSE(showsTextOfKey(level()->mIngameInterface->mFinishLevel->mWidget, "END_KEY_BOUNTY"))
        << "no key, no bounty";
}

// The fifth key opens the box, and the window says, readably, what the
// bounty pays when the player continues.
TEST_F(InGamePanel, TheFifthKeyOpensTheBoxAndTheFinishedWindowSaysWhatItPays) {
    M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams.mKeyCount = 4;
    expectEndWindowReadable(1, "FinishLevelWnd", 1);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams.mKeyCount, 5);
    EXPECT_TRUE(showsTextOfKey(level()->mIngameInterface->mFinishLevel->mWidget, "END_KEY_BOUNTY"));
}

// A level lost on its move limit says so, and its banner leaves with the
// window when the player restarts.
TEST_F(InGamePanel, TheFailedWindowShowsEveryTextOnTopAndItsBannerLeavesWithIt) {
    expectEndWindowReadable(1000000, "LevelFailedWnd");
    if (HasFatalFailure()) {
        return;
    }
    AE::ISceneNode* banner = levelFailed()->mTimeIsUpScene;
    ASSERT_NE(banner, nullptr);
    auto onScreen = [&] {
        std::vector<ShownText> texts;
        collectTexts("banner", banner, texts);
        std::vector<ShownText> shown;
        for (const ShownText& t : texts) {
            if (t.glyphs.bottom > 0.0f && t.glyphs.top < 768.0f) {
                shown.push_back(t);
            }
        }
        return shown;
    };
    const std::vector<ShownText> before = onScreen();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(narrow(before[0].text), "Out of moves!");
    KX::UIWidget* restart = levelFailed()->mWidget->findChild("btn_restart");
    ASSERT_NE(restart, nullptr);
    const KX::Vector2<float> corner = restart->getAbsolutePosition();
    click(int(corner.x + restart->getSize().x / 2.0f), int(corner.y + restart->getSize().y / 2.0f));
    passes(30);
    for (const ShownText& t : onScreen()) {
        ADD_FAILURE() << "still drawn after Restart: " << describe(t);
    }
}

// A new player, full screen as a new profile starts, on the first level:
// the welcome read, the level won with real swaps.
class FirstWin : public WalkingPlayer {
protected:
    bool startsFullScreen() const override { return true; }

    // The pixels of the rectangle that change when the node is not drawn,
    // the frames drawn with the clock standing still.
    int drawnPixels(AE::ISceneNode* node, const KX::Rect& r) {
        runMainLoopPass();
        runMainLoopPass();
        const std::vector<uint32_t> with = frame();
        node->mVisible = false;
        runMainLoopPass();
        runMainLoopPass();
        const std::vector<uint32_t> without = frame();
        node->mVisible = true;
        runMainLoopPass();
        int changed = 0;
        for (int y = std::max(0, int(r.top)); y < std::min(768, int(r.bottom)); ++y) {
            for (int x = std::max(0, int(r.left)); x < std::min(1024, int(r.right)); ++x) {
                const size_t i = size_t(y * 1024 + x);
                changed += i < with.size() && i < without.size() && !pixelsNear(with[i], without[i], 24) ? 1 : 0;
            }
        }
        return changed;
    }
};

// The banner that drops over the board as the goals are reached says, in
// words the player reads, that the level is won, before the finished window
// comes over it.
TEST_F(FirstWin, TheBannerOverTheBoardSaysTheLevelIsWon) {
    ASSERT_TRUE(waitForMode(true)) << "no full screen for a new profile";
    ASSERT_TRUE(reachState("MapState"));
    ASSERT_TRUE(openLevel(CampaignLevel{1}));
    answerLessons();
    ASSERT_FALSE(HasFatalFailure());
    // One pass after each move: the play stops as the goals are reached.
    playMoves(60, [&] { return biggestMove(); }, [] { return false; }, 1);
    ASSERT_TRUE(level()->mLevelWon) << "the moves did not win the level; on screen: " << describeScreen();

    M3::FinishLevelUI* finished = level()->mIngameInterface->mFinishLevel;
    AE::ISceneNode* banner = finished->mLevelCompleteScene;
    ASSERT_NE(banner, nullptr);
    AE::ISceneNode* words = M3::childOf(banner, "title");
    ASSERT_NE(words, nullptr);
    // Come to rest on the screen: where it stood a step before.
    float lastX = -1e9f;
    float lastY = -1e9f;
    ASSERT_TRUE(waitUntil(
        [&] {
            const float x = words->mWorldMatrix.m[2][0];
            const float y = words->mWorldMatrix.m[2][1];
            const bool resting = visibleInScene(words) && y > 0.0f && y < 768.0f && x == lastX && y == lastY;
            lastX = x;
            lastY = y;
            return resting;
        },
        10.0))
        << "the banner does not come down";
    ASSERT_FALSE(isShown(finished->mWidget)) << "the finished window covers the banner before it has come down";

    std::vector<ShownText> texts;
    collectTexts("banner", banner, texts);
    ASSERT_EQ(texts.size(), 1u) << "the banner shows no words";
    const ShownText& shown = texts[0];
    EXPECT_EQ(narrow(shown.text), "Well done!");
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    expectReadable(texts, pixels);
    // What was measured is what is drawn: the words' pixels go with them.
    EXPECT_GT(drawnPixels(words, shown.glyphs), 100) << "the words are not drawn where they are measured: "
                                                     << describe(shown);
}

// What the player reads of each goal in the panel: its name (a picture, or
// a caption where no picture tells it) and its count.
struct GoalShown {
    bool named = false;
    std::vector<std::string> texts;
};

// The goal slots the panel shows, in order.
std::vector<GoalShown> shownGoals(AE::ISceneNode* panel) {
    std::vector<GoalShown> out;
    AE::ISceneNode* goals = M3::childOf(panel, "goals");
    if (!goals || !visibleInScene(goals)) {
        return out;
    }
    for (AE::ISceneNode* slot : goals->getChildren()) {
        GoalShown shown;
        std::vector<ShownText> texts;
        collectTexts(slot->mName, slot, texts);
        for (const ShownText& t : texts) {
            shown.texts.push_back(narrow(t.text));
        }
        if (AE::ISceneNode* icon = M3::childOf(slot, "icon")) {
            for (AE::ISceneNode* child : icon->getChildren()) {
                shown.named = shown.named || visibleInScene(child);
            }
        }
        if (!shown.texts.empty()) {
            out.push_back(shown);
        }
    }
    return out;
}

bool showsText(const GoalShown& slot, const std::string& text) {
    return std::find(slot.texts.begin(), slot.texts.end(), text) != slot.texts.end();
}

// Every goal that counts things on the board gets a slot in the panel, in the
// level's order, with how far the player is and what to reach, and the score
// to reach the slot after them; the moves and the time take none (the clock
// shows the time).
TEST_F(InGamePanel, ShowsEveryGoalThatCountsThingsOnTheBoard) {
    // Points and moves; coloured gems; points alone; fireflies; bottles; gold;
    // room tiles; a path level's moves alone.
    for (const char* name : {"level_1_1_lvl", "level_1_2_lvl", "level_1_11_lvl", "level_1_18_lvl", "level_1_23_lvl",
                             "level_1_28_lvl", "level_1_36_lvl", "level_1_33_lvl"}) {
        SCOPED_TRACE(name);
        openLevel(name);
        if (HasFatalFailure()) {
            return;
        }
        passes(30);
        const std::vector<GoalShown> slots = shownGoals(panelScene());
        size_t next = 0;
        const M3::LevelGoalScoreNPoints* score = nullptr;
        for (const M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
            if (!score) {
                score = dynamic_cast<const M3::LevelGoalScoreNPoints*>(goal);
            }
            M3::GoalSlotFiller::GoalView view;
            if (!M3::GoalSlotFiller::describe(goal, view)) {
                continue;
            }
            SCOPED_TRACE(goal->getTypeName());
            ASSERT_LT(next, slots.size()) << "no slot shows the goal";
            const GoalShown& slot = slots[next++];
            EXPECT_TRUE(slot.named) << "the slot does not say what it counts";
            EXPECT_TRUE(showsText(slot, "0/" + std::to_string(view.required))) << "no count";
        }
        if (score) {
            // The score to reach follows the counted goals.
            ASSERT_LT(next, slots.size()) << "no slot shows the score to reach";
            EXPECT_TRUE(showsText(slots[next++], std::to_string(score->mTarget))) << "no score to reach";
        }
        EXPECT_EQ(slots.size(), next) << "a slot for a goal that counts nothing on the board";
        std::vector<ShownText> texts;
        collectTexts("InGameUI", panelScene(), texts);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const ShownText& t) {
            return t.node == "score_value" && narrow(t.text) == "0";
        })) << "the score line";
        const std::vector<uint32_t> pixels = frame();
        ASSERT_FALSE(pixels.empty());
        expectReadable(texts, pixels);
    }
}

// A stack gets no new tokens: once fewer than three of every colour are
// left on view no move can ever be made, and the level ends as lost, saying
// why, instead of waiting for ever.
TEST_F(InGamePanel, AStackThatCanNoLongerLineUpThreeIsLostForWantOfMoves) {
    openLevel("level_1_70_lvl");
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 60.0));
    // Two gems of the bottom row stay: no colour has three.
    M3::GameField* field = level()->mField;
    const int bottom = field->getHeight() - 1;
    for (int y = 0; y < field->getHeight(); ++y) {
        for (int x = 0; x < field->getWidth(); ++x) {
            M3::GameFieldToken* token = field->getCell(x, y)->mToken;
            if (token && !(y == bottom && x < 2)) {
                field->removeToken(token, 0);
            }
        }
    }
    M3::IngameInterface* windows = level()->mIngameInterface;
    auto failedShown = [&] {
        KX::UIWidget* w = windows->mLevelFailed ? windows->mLevelFailed->mWidget : nullptr;
        return w && w->mShown && w->mVisible;
    };
    ASSERT_TRUE(waitUntil(failedShown, 60.0)) << "the level stays in play without a move";
    EXPECT_EQ(levelFailed()->mWidget->mName, "LevelFailedWnd");
    std::vector<ShownText> banner;
    collectTexts("banner", windows->mLevelFailed->mTimeIsUpScene, banner);
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(narrow(banner[0].text), "No more moves!");
}

// The totem bar under the board covers none of its drawn cells: a board of
// nine rows fits above it whole, and a taller stack is shown (and played)
// only above it.
TEST_F(InGamePanel, TheTotemBarLeavesEveryDrawnCellFree) {
    // Nine rows in the endless, lines and mining modes; a stack of fourteen.
    for (const char* name : {"level_1_13_lvl", "level_1_26_lvl", "level_1_28_lvl", "level_1_70_lvl"}) {
        SCOPED_TRACE(name);
        openLevel(name);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(level()->mTotemsPanel, nullptr);
        AE::ISceneNode* icon = level()->mTotemsPanel->getIcon(1);
        ASSERT_NE(icon, nullptr);
        std::vector<std::pair<std::string, KX::Rect>> sprites;
        drawnSprites(icon->getParent(), sprites);
        ASSERT_FALSE(sprites.empty()) << "no totem bar drawn";
        // The cells are drawn through the camera's viewport only.
        const M3::CameraViewport& view = level()->mField->getCamera()->mViewport;
        const KX::Rect cells = board();
        const KX::Rect drawn(std::max(cells.left, view.x0), std::max(cells.top, view.y0),
                             std::min(cells.right, view.x1), std::min(cells.bottom, view.y1));
        ASSERT_LT(drawn.top, drawn.bottom);
        for (const auto& [sprite, rect] : sprites) {
            EXPECT_FALSE(overlaps(rect, drawn)) << sprite << " lies over the board from y " << rect.top
                                                << ", the drawn cells reach y " << drawn.bottom;
        }
    }
}

// A board larger than the screen (a stack, a path that scrolls) is drawn
// only in its own part of it: the player sees no gem through the totem bar
// or the goals panel (the bands under them look the same with the gems as
// without them), while the board's own part shows them.
TEST_F(InGamePanel, AScrollingBoardIsDrawnClearOfTheTotemBarAndThePanel) {
    for (const char* name : {"level_1_70_lvl", "level_1_33_lvl"}) {
        SCOPED_TRACE(name);
        openLevel(name);
        if (HasFatalFailure()) {
            return;
        }
        // At rest for two seconds: the chips of the last burst have flown
        // off (they fly over everything, panel included).
        int still = 0;
        ASSERT_TRUE(waitUntil([&] { return (still = settled() ? still + 1 : 0) > 60; }, 60.0));
        AE::ISceneNode* icon = level()->mTotemsPanel->getIcon(1);
        ASSERT_NE(icon, nullptr);
        AE::ISceneNode* bar = icon->getParent();
        std::vector<std::pair<std::string, KX::Rect>> sprites;
        drawnSprites(bar, sprites);
        ASSERT_FALSE(sprites.empty());
        KX::Rect band = sprites.front().second;
        for (const auto& entry : sprites) {
            band.top = std::min(band.top, entry.second.top);
            band.bottom = std::max(band.bottom, entry.second.bottom);
        }
        const KX::Rect cells = board();
        ASSERT_TRUE(cells.bottom > band.bottom || cells.left < 141.0f) << "the board reaches under neither";
        passes(2);
        const std::vector<uint32_t> withGems = frame();
        // The gems drawn at no size for a frame, and back. They stay in
        // their cells: an emptied cell would be filled anew, and the tokens
        // put back over the new ones would be lost with their components.
        M3::GameField* field = level()->mField;
        std::vector<std::pair<M3::GameFieldToken*, float>> shrunk;
        for (int y = 0; y < field->getHeight(); ++y) {
            for (int x = 0; x < field->getWidth(); ++x) {
                if (M3::GameFieldToken* token = field->getCell(x, y)->mToken) {
                    shrunk.emplace_back(token, token->mDrawScale);
                    token->mDrawScale = 0.0f;
                }
            }
        }
        passes(2);
        const std::vector<uint32_t> without = frame();
        for (const auto& [token, scale] : shrunk) {
            token->mDrawScale = scale;
        }
        ASSERT_EQ(withGems.size(), without.size());
        ASSERT_FALSE(withGems.empty());
        auto differing = [&](float left, float top, float right, float bottom) {
            int n = 0;
            for (int y = std::max(0, int(top)); y < std::min(768, int(bottom)); ++y) {
                for (int x = std::max(0, int(left)); x < std::min(1024, int(right)); ++x) {
                    n += withGems[size_t(y * 1024 + x)] != without[size_t(y * 1024 + x)] ? 1 : 0;
                }
            }
            return n;
        };
        EXPECT_GT(differing(cells.left, band.top - 150.0f, cells.right, band.top - 10.0f), 1000) << "no gems drawn";
        // A gem drawn whole takes some 2,000 pixels; the sparkles that play
        // over the gems of the last row may reach a little past its edge.
        EXPECT_LT(differing(cells.left, band.top, cells.right, band.bottom), 1000) << "gems drawn under the totem bar";
        EXPECT_EQ(differing(0.0f, 0.0f, 141.0f, band.top), 0) << "gems drawn under the goals panel";
    }
}

// The map's bars as a player sees them, and each bottom button named as the
// window it opens.
class MapBars : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartMapState"; }
    // A click at the middle of a widget's click area.
    void clickOn(KX::UIWidget* w) {
        const KX::Vector2<float> c = widgetCentre(w);
        click(int(c.x), int(c.y));
    }
};

TEST_F(MapBars, ButtonLabelsAreReadableAndNameTheWindowsTheyOpen) {
    ASSERT_TRUE(waitForState("MapState"));
    // A player who has seen the map's lessons: none dims the bars.
    M3::Tutorial* tutorial = M3::Tutorial::checkInstance();
    for (M3::Tutorial::Lesson* lesson : tutorial->getLessons()) {
        lesson->mFinished = lesson->mFinished || lesson != tutorial->getCurrentLesson();
    }
    for (int i = 0; i < 10 && tutorial->getCurrentLesson(); ++i) {
        tutorial->getCurrentLesson()->finish();
        passes(30);
    }
    passes(30);
    KX::UIManager* ui = KX::UIManager::checkInstance();
    KX::UIWidget* bars = nullptr;
    for (KX::UIWidget* root : ui->getRootWidgets()) {
        bars = root->mName == "MapInterface" ? root : bars;
    }
    ASSERT_NE(bars, nullptr);
    std::vector<ShownText> texts;
    collectWindows(bars, texts);
    const std::vector<uint32_t> pixels = frame();
    ASSERT_FALSE(pixels.empty());
    expectReadable(texts, pixels);
    for (const ShownText& t : texts) {
        EXPECT_GT(ownColourShare(t, pixels), 0.05) << "drawn over: " << describe(t);
    }
    auto shownText = [&](const std::vector<ShownText>& in, const std::string& node) {
        for (const ShownText& t : in) {
            if (t.node == node) {
                return t.text;
            }
        }
        return std::wstring(L"<not shown>");
    };
    struct Opens {
        const char* button;
        const char* label;
        const char* window;
    };
    for (const Opens& o : {Opens{"btn_shop", "shop_text", "ShopWnd"}, Opens{"btn_slot_machine", "slot_machine_text", "SlotMachine"},
                           Opens{"btn_achievements", "achievements_text", "AchivWnd"}}) {
        SCOPED_TRACE(o.window);
        KX::UIWidget* button = bars->findChild(o.button);
        ASSERT_NE(button, nullptr);
        clickOn(button);
        KX::UIWidget* window = nullptr;
        for (int i = 0; i < 300 && !window; ++i) {
            pass();
            for (KX::UIWidget* w : ui->getShownWidgets()) {
                window = w->mShown && w->mVisible && w->mName == o.window ? w : window;
            }
        }
        ASSERT_NE(window, nullptr) << o.button << " opened no " << o.window;
        passes(20);
        std::vector<ShownText> opened;
        collectWindows(window, opened);
        EXPECT_EQ(narrow(shownText(opened, "title")), narrow(shownText(texts, o.label)));
        if (std::string(o.window) == "AchivWnd") {
            // Its list shows only inside its box.
            expectReadable(opened, frame());
        }
        KX::UIWidget* close = window->findChild("btn_close");
        ASSERT_NE(close, nullptr);
        clickOn(close);
        for (int i = 0; i < 300 && window->mShown; ++i) {
            pass();
        }
        ASSERT_FALSE(window->mShown) << o.window << " stays after its close button";
        passes(20);
    }
}

// A new player's name window over the main menu: nothing of the menu shows
// through the window's panel.
class MainMenuStart : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }
};

TEST_F(MainMenuStart, TheNameWindowHidesTheMenuBelowIt) {
    KX::UIManager* ui = KX::UIManager::checkInstance();
    auto find = [&](const char* name) {
        for (KX::UIWidget* w : ui->getShownWidgets()) {
            if (w->mName == name) {
                return w;
            }
        }
        for (KX::UIWidget* root : ui->getRootWidgets()) {
            if (KX::UIWidget* found = root->mName == name ? root : root->findChild(name)) {
                return found;
            }
        }
        return static_cast<KX::UIWidget*>(nullptr);
    };
    ASSERT_TRUE(waitForState("MainMenuState"));
    KX::UIWidget* window = nullptr;
    for (int i = 0; i < 300 && !(window && window->mShown); ++i) {
        pass();
        window = find("FirstProfileNameEditWindow");
    }
    ASSERT_TRUE(window && window->mShown) << "a new player is not asked for a name";
    passes(30);
    KX::UIWidget* menu = find("MainMenu");
    ASSERT_TRUE(menu && menu->mShown) << "the menu lies below the window";
    AE::ISceneNode* panel = M3::sceneOfWidget(window) ? M3::sceneOfWidget(window)->findChild("panel") : nullptr;
    auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(panel);
    ASSERT_NE(sprite, nullptr);
    // Inside the panel's rounded corners, which show what lies below.
    const int corner = 24;
    const KX::Matrix3& m = sprite->mWorldMatrix;
    const int left = int(m.m[2][0]) + corner;
    const int top = int(m.m[2][1]) + corner;
    const int right = int(m.m[2][0] + sprite->getSize().x * m.m[0][0]) - corner;
    const int bottom = int(m.m[2][1] + sprite->getSize().y * m.m[1][1]) - corner;
    ASSERT_LT(left, right);
    const std::vector<uint32_t> withMenu = frame();
    menu->mVisible = false;
    passes(2);
    const std::vector<uint32_t> withoutMenu = frame();
    menu->mVisible = true;
    ASSERT_FALSE(withMenu.empty());
    int through = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t a = withMenu[size_t(y * 1024 + x)];
            const uint32_t b = withoutMenu[size_t(y * 1024 + x)];
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 2) {
                    ++through;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(through, 0) << "pixels of the window's panel change with the menu below it";
}

} // namespace
