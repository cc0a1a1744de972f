// Every level of the campaign as it opens in the game: the part of the
// board the player sees lies clear of the side panels (the goals panel, the
// crystal bar, the totem bar), and along a side where the whole board fits
// into the board's frame (the viewport it is drawn through) every cell lies
// whole inside it, none cut off by the frame's edge. A board longer than
// the frame along a side scrolls that way: its cells beyond the frame are
// out of view, not under a panel; a cell shown takes the player's click.
// Once the camera has come to rest, the frame's pieces along such a side
// are drawn whole, and the level's ground (its background tiles and the
// decorations of its world) lies under the board, none of it beyond the
// frame. A queue level's balls, drawn over the interface, lie clear of
// the panels too. The game must be the active window to run its frames, so this test
// runs alone.
#include "game/core/background_scene.h"
#include "game/core/camera.h"
#include "game/core/decoration_node.h"
#include "game/core/decorations_scene.h"
#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/core/level_background.h"
#include "game/core/sprite_decoration.h"
#include "game/core/tile_node.h"
#include "game/core/tile_scene.h"
#include "game/level/game_field_borders.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_interface.h"
#include "game/level/queue_ball.h"
#include "game/level/queue_level_mode.h"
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

    KX::Rect boardFrame() const {
        M3::CameraViewport clip;
        level()->boardClip(clip);
        return KX::Rect(clip.x0, clip.y0, clip.x1, clip.y1);
    }

    // A world rectangle on the screen.
    KX::Rect onScreen(const KX::Vector2<float>& from, const KX::Vector2<float>& to) const {
        const KX::Matrix3& m = level()->mField->getCamera()->mTransform;
        const KX::Vector2<float> a = m.transformPoint(from);
        const KX::Vector2<float> b = m.transformPoint(to);
        return KX::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }

    bool isFramePiece(const M3::DecorationNode* node) const {
        const M3::GameFieldBorders* borders = level()->mFieldBorders;
        return borders && std::any_of(std::begin(borders->mPieces), std::end(borders->mPieces),
                                      [&](const M3::DecorationPrototype* piece) { return piece && piece == node->mPrototype; });
    }

    // The ground of the level's world (every tile, every decoration but the
    // frame's pieces) lies on the board's cells: what lay beyond them would
    // show past the frame.
    void expectGroundUnderTheBoard(const std::string& name) {
        const M3::GameField* field = level()->mField;
        const M3::BackgroundScene* background = level()->mBackground ? level()->mBackground->mScene : nullptr;
        if (!background) {
            return;
        }
        const KX::Vector2<float> end = field->cellToWorld(field->getWidth(), field->getHeight());
        const float margin = 0.5f;
        auto onTheBoard = [&](const KX::Vector2<float>& a, const KX::Vector2<float>& b) {
            if (a.x < -margin || a.y < -margin || b.x > end.x + margin || b.y > end.y + margin) {
                return false;
            }
            const M3::TokenCell cell = field->worldToCell(KX::Vector2<float>((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f));
            const M3::GameFieldCell* under = field->getCell(cell.x, cell.y);
            return under && under->mType != M3::CellHole;
        };
        int reported = 0;
        if (const M3::TileScene* tiles = background->mTileScene) {
            for (const M3::TileNode* tile : tiles->mTiles) {
                if (tile->mPrototype && !onTheBoard(tile->mPosition, tile->mPosition + tile->getSize()) && reported++ < 3) {
                    ADD_FAILURE() << name << ": ground tile of cell (" << tile->mCell.x << ", " << tile->mCell.y
                                  << ") at world (" << tile->mPosition.x << ", " << tile->mPosition.y
                                  << ") lies beyond the board's frame (the board ends at " << end.x << ", " << end.y << ")";
                }
            }
        }
        const M3::DecorationsScene* decorations = background->mDecorationScene;
        for (const M3::DecorationNode* node : decorations ? decorations->mNodes : std::vector<M3::DecorationNode*>{}) {
            const bool framePiece = isFramePiece(node);
            if (node->mPrototype && !framePiece && !onTheBoard(node->mPosition, node->mPosition) && reported++ < 3) {
                ADD_FAILURE() << name << ": decoration on layer " << node->mLayerID << " at world (" << node->mPosition.x
                              << ", " << node->mPosition.y << ") lies beyond the board's frame";
            }
        }
    }

    // Along a side where the board fits into the viewport, every piece of
    // its frame is drawn whole.
    void expectFrameWhole(const std::string& name) {
        const M3::GameField* field = level()->mField;
        const M3::GameFieldBorders* borders = level()->mFieldBorders;
        const M3::BackgroundScene* background = level()->mBackground ? level()->mBackground->mScene : nullptr;
        ASSERT_TRUE(borders && background && background->mDecorationScene) << name << " has no frame";
        const KX::Rect frame = boardFrame();
        const KX::Rect board = onScreen(field->cellToWorld(0, 0), field->cellToWorld(field->getWidth(), field->getHeight()));
        const bool fitsAcross = board.right - board.left <= frame.right - frame.left + GameTest::kSlack;
        const bool fitsDown = board.bottom - board.top <= frame.bottom - frame.top + GameTest::kSlack;
        int pieces = 0;
        int reported = 0;
        for (const M3::DecorationNode* node : background->mDecorationScene->mNodes) {
            if (!isFramePiece(node)) {
                continue;
            }
            ++pieces;
            const KX::Rect r = onScreen(node->mPosition, node->mPosition + node->getSize());
            const bool across = r.left >= frame.left - GameTest::kSlack && r.right <= frame.right + GameTest::kSlack;
            const bool down = r.top >= frame.top - GameTest::kSlack && r.bottom <= frame.bottom + GameTest::kSlack;
            if (((fitsAcross && !across) || (fitsDown && !down)) && reported++ < 3) {
                ADD_FAILURE() << name << ": a piece of the board's frame at " << GameTest::describeRect(r)
                              << " is cut off by the viewport " << GameTest::describeRect(frame) << ", the board "
                              << GameTest::describeRect(board) << " fits into it";
            }
        }
        EXPECT_GT(pieces, 0) << name << " draws no frame around its board";
    }

    // Every ball of a queue, posed as the mode draws it, and its track show
    // beside the panels, none over the totem bar or the crystal meter.
    void expectQueueClearOfPanels(const std::string& name) {
        auto* queue = dynamic_cast<M3::QueueLevelMode*>(level()->mLevelMode);
        if (!queue) {
            return;
        }
        std::vector<ShownPicture> shown;
        GameTest::collectPictures(queue->mUnderLayer, shown);
        GameTest::collectPictures(queue->mOverLayer, shown);
        int balls = 0;
        for (const M3::QueueBall* ball : queue->mBalls) {
            if (!ball->mScene) {
                continue;
            }
            ++balls;
            ball->mScene->setWorldPosition(ball->mPosition);
            ball->mScene->update(0.0f);
            GameTest::collectPictures(ball->mScene, shown);
        }
        ASSERT_GT(balls, 0) << name << " shows no queue";
        const std::vector<ShownPicture> panels = sidePanels();
        int reported = 0;
        for (const ShownPicture& picture : shown) {
            for (const ShownPicture& panel : panels) {
                if (GameTest::overlaps(picture.rect, panel.rect) && reported++ < 3) {
                    ADD_FAILURE() << name << ": the queue's " << picture.node << " at " << GameTest::describeRect(picture.rect)
                                  << " lies over the panel's " << panel.node << " at " << GameTest::describeRect(panel.rect);
                }
            }
        }
    }

    void expectBoardInPlace(const std::string& name) {
        const M3::GameField* field = level()->mField;
        const KX::Rect frame = boardFrame();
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
                // What of the cell the frame lets through.
                const KX::Rect seen(std::max(r.left, frame.left), std::max(r.top, frame.top),
                                    std::min(r.right, frame.right), std::min(r.bottom, frame.bottom));
                if (seen.left >= seen.right || seen.top >= seen.bottom) {
                    continue;
                }
                // A gem the player sees takes a click: the playable area,
                // where presses count, reaches the middle of what shows of
                // every cell shown at least half (a sliver at the viewport's
                // edge is where a scrolled board's frame is drawn).
                const float cx = (seen.left + seen.right) / 2.0f;
                const float cy = (seen.top + seen.bottom) / 2.0f;
                const M3::PlayableArea& area = field->mPlayableArea;
                if (2.0f * (seen.right - seen.left) >= r.right - r.left && 2.0f * (seen.bottom - seen.top) >= r.bottom - r.top &&
                    !(area.left <= cx && cx <= area.right && area.top <= cy && cy <= area.bottom)) {
                    ++reported;
                    ADD_FAILURE() << name << ": cell (" << x << ", " << y << ") shows " << GameTest::describeRect(seen)
                                  << " and a click in its middle lies outside the playable area (" << area.left << ", "
                                  << area.top << ")-(" << area.right << ", " << area.bottom << ")";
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
        ASSERT_TRUE(untilCameraRests()) << name;
        expectBoardInPlace(name);
        expectGroundUnderTheBoard(name);
        expectFrameWhole(name);
        expectQueueClearOfPanels(name);
        if (pictures) {
            writeFrame(std::string(pictures) + "/" + name + ".png");
        }
    }
}

} // namespace
