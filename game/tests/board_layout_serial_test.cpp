// Every level of the campaign as it opens in the game: the part of the
// board the player sees lies clear of the side panels (the goals panel, the
// crystal bar, the totem bar), and along a side where the whole board fits
// into the board's frame (the viewport it is drawn through) every cell lies
// whole inside it, none cut off by the frame's edge. A board longer than
// the frame along a side scrolls that way: its cells beyond the frame are
// out of view, not under a panel; a cell shown takes the player's click.
// The game must be the active window to run its frames, so this test runs
// alone.
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/token_crystals_ui.h"
#include "game/powerups/totems_panel.h"
#include "played_game_fixture.h"
#include "shown_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using GameTest::ShownPicture;

class BoardLayout : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    bool untilPlaying() {
        for (int frames = 0; frames < 300; ++frames) {
            if (level() && level()->getFlowState() == Flow::Playing) {
                return true;
            }
            pass();
        }
        return false;
    }

    // The pictures of the panels beside and under the board, where the
    // level shows them.
    std::vector<ShownPicture> sidePanels() const {
        std::vector<ShownPicture> pictures;
        const M3::InGameUI* panel = level()->mIngameInterface ? level()->mIngameInterface->mPanel : nullptr;
        GameTest::collectPictures(panel ? M3::sceneOfWidget(panel->mPanel) : nullptr, pictures);
        GameTest::collectPictures(level()->mCrystalsUI ? level()->mCrystalsUI->mBarScene : nullptr, pictures);
        GameTest::collectPictures(level()->mTotemsPanel ? level()->mTotemsPanel->getScene() : nullptr, pictures);
        return pictures;
    }

    // A cell on the screen, corner to corner.
    KX::Rect cellOnScreen(int x, int y) const {
        const M3::GameField* field = level()->mField;
        const KX::Matrix3& m = field->getCamera()->mTransform;
        const KX::Vector2<float> a = m.transformPoint(field->cellToWorld(x, y));
        const KX::Vector2<float> b = m.transformPoint(field->cellToWorld(x + 1, y + 1));
        return KX::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }

    void expectBoardInPlace(const std::string& name) {
        const M3::GameField* field = level()->mField;
        M3::CameraViewport clip;
        level()->boardClip(clip);
        const KX::Rect frame(clip.x0, clip.y0, clip.x1, clip.y1);
        const KX::Rect board(cellOnScreen(0, 0).left, cellOnScreen(0, 0).top,
                             cellOnScreen(field->getWidth() - 1, field->getHeight() - 1).right,
                             cellOnScreen(field->getWidth() - 1, field->getHeight() - 1).bottom);
        const bool fitsAcross = board.right - board.left <= frame.right - frame.left + GameTest::kSlack;
        const bool fitsDown = board.bottom - board.top <= frame.bottom - frame.top + GameTest::kSlack;
        const std::vector<ShownPicture> panels = sidePanels();
        ASSERT_FALSE(panels.empty()) << name << " shows no panel beside its board";
        int reported = 0;
        for (int y = 0; y < field->getHeight(); ++y) {
            for (int x = 0; x < field->getWidth(); ++x) {
                const M3::GameFieldCell* cell = field->getCell(x, y);
                if (!cell || cell->mType == M3::CellHole || reported > 3) {
                    continue;
                }
                const KX::Rect r = cellOnScreen(x, y);
                const bool across = r.left >= frame.left - GameTest::kSlack && r.right <= frame.right + GameTest::kSlack;
                const bool down = r.top >= frame.top - GameTest::kSlack && r.bottom <= frame.bottom + GameTest::kSlack;
                if ((fitsAcross && !across) || (fitsDown && !down)) {
                    ++reported;
                    ADD_FAILURE() << name << ": cell (" << x << ", " << y << ") at " << GameTest::describeRect(r)
                                  << " is cut off by the board's frame " << GameTest::describeRect(frame) << ", the board "
                                  << GameTest::describeRect(board) << " would fit into it";
                }
                // A gem the player sees takes a click: the playable area,
                // where presses count, reaches every cell shown whole or
                // nearly so.
                const float cx = (r.left + r.right) / 2.0f;
                const float cy = (r.top + r.bottom) / 2.0f;
                const M3::PlayableArea& area = field->mPlayableArea;
                if (cx >= frame.left && cx <= frame.right && cy >= frame.top && cy <= frame.bottom &&
                    !(area.left <= cx && cx <= area.right && area.top <= cy && cy <= area.bottom)) {
                    ++reported;
                    ADD_FAILURE() << name << ": cell (" << x << ", " << y << ") shows its middle at (" << cx << ", " << cy
                                  << ") and a click there lies outside the playable area (" << area.left << ", "
                                  << area.top << ")-(" << area.right << ", " << area.bottom << ")";
                }
                // What of the cell the frame lets through.
                const KX::Rect seen(std::max(r.left, frame.left), std::max(r.top, frame.top),
                                    std::min(r.right, frame.right), std::min(r.bottom, frame.bottom));
                if (seen.left >= seen.right || seen.top >= seen.bottom) {
                    continue;
                }
                for (const ShownPicture& p : panels) {
                    if (GameTest::overlaps(seen, p.rect)) {
                        ++reported;
                        ADD_FAILURE() << name << ": cell (" << x << ", " << y << ") shows at " << GameTest::describeRect(seen)
                                      << " under the panel's " << p.node << " at " << GameTest::describeRect(p.rect);
                    }
                }
            }
        }
    }
};

TEST_F(BoardLayout, NoCellOfAnyLevelLiesUnderASidePanelOrIsCutOffByTheBoardsFrame) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying()) << "the panels come in with the first level";
    const char* pictures = std::getenv("GLINTMOOR_BOARD_PICTURES");
    for (int number = 1; number <= 70; ++number) {
        const std::string name = "level_1_" + std::to_string(number) + "_lvl";
        KX::JobManager::checkInstance()->stopAll();
        passes(2);
        ASSERT_EQ(level()->loadLevel(name.c_str()), 0) << name;
        ASSERT_TRUE(untilPlaying()) << name;
        // A camera that glides to its first place has arrived.
        passes(30);
        expectBoardInPlace(name);
        if (pictures) {
            writeFrame(std::string(pictures) + "/" + name + ".png");
        }
    }
}

} // namespace
