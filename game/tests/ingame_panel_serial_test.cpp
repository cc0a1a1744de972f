// The panel beside a level's board as the player sees it in the game's own
// window: it keeps to the column left of the board, its texts are readable
// against what is drawn behind them, and a level with a time limit shows the
// time left while one without shows no clock.
#include "game/core/game_field.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/screens/tutorial.h"
#include "game/widgets/widget_component_helpers.h"
#include "job_manager.h"
#include "played_game_fixture.h"
#include "shown_texts.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

using namespace ShownTexts;

class InGamePanel : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    void openLevel(const char* name) {
        KX::JobManager::checkInstance()->stopAll();
        passes(2);
        ASSERT_TRUE(game()->isLoaded());
        // A player who has seen every lesson: none covers the panel.
        for (M3::Tutorial::Lesson* lesson : M3::Tutorial::checkInstance()->getLessons()) {
            lesson->mFinished = true;
        }
        // The game state opens its start-up level first; ours replaces it.
        for (int frames = 0; level()->getLevelName().empty() && frames < 100; ++frames) {
            pass();
        }
        ASSERT_EQ(level()->loadLevel(name), 0);
        for (int frames = 0; level()->getFlowState() != Flow::Playing && frames < 200; ++frames) {
            pass();
        }
        ASSERT_EQ(level()->getFlowState(), Flow::Playing);
        // The panel's slide-in and a few seconds of play.
        passes(60);
    }
    AE::ISceneNode* panelScene() const {
        return M3::sceneOfWidget(level()->mIngameInterface->mPanel->mPanel);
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
    bool timed() const {
        for (const M3::ILevelGoal* goal : level()->mGoals->getGoals()) {
            if (dynamic_cast<const M3::LevelGoalFinishInNSeconds*>(goal) ||
                dynamic_cast<const M3::LevelGoalPlayNSeconds*>(goal)) {
                return true;
            }
        }
        return false;
    }
};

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
    const double own = luminance(t.colour.r(), t.colour.g(), t.colour.b());
    for (int y = int(t.glyphs.top); y < int(t.glyphs.bottom); ++y) {
        for (int x = int(t.glyphs.left); x < int(t.glyphs.right); ++x) {
            const uint32_t p = frame[size_t(y * 1024 + x)];
            near += contrastRatio(own, luminance((p >> 16) & 255, (p >> 8) & 255, p & 255)) < 1.3 ? 1 : 0;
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
        std::vector<ShownText> texts;
        collectTexts("InGameUI", panelScene(), texts);
        ASSERT_FALSE(texts.empty());
        for (const std::string& fault : layoutFaults(texts)) {
            ADD_FAILURE() << fault;
        }
        const KX::Rect cells = board();
        std::vector<std::pair<std::string, KX::Rect>> sprites;
        drawnSprites(panelScene(), sprites);
        for (const auto& [sprite, rect] : sprites) {
            EXPECT_FALSE(overlaps(rect, cells)) << sprite << " lies over the board from x " << rect.left << " to "
                                                << rect.right << ", y " << rect.top << " to " << rect.bottom;
        }
        const std::vector<uint32_t> pixels = frame();
        ASSERT_FALSE(pixels.empty());
        int clocks = 0;
        for (const ShownText& t : texts) {
            EXPECT_FALSE(overlaps(t.glyphs, cells)) << "over the board: " << describe(t);
            EXPECT_GE(contrastOnFrame(t, pixels), kLeastContrast) << describe(t);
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

} // namespace
