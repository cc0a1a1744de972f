// What a level draws around its board, as the player sees it: new tokens
// fall in behind the board's frame, the crystal bar holds its whole column
// however many crystals it gathers, and a rooms board shows the room the
// player is in, not the next one beside it. The game must be the active
// window to run its frames, so these tests run alone.
#include "game/level/token_crystals_ui.h"
#include "played_game_fixture.h"
#include "scene/scene_node.h"
#include "shown_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using GameTest::ShownPicture;

class BoardPictures : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    uint32_t pixel(const std::vector<uint32_t>& picture, int x, int y) const {
        return picture[size_t(std::clamp(y, 0, 767)) * 1024 + size_t(std::clamp(x, 0, 1023))] & 0xFFFFFF;
    }
};

// The top row's tokens taken away without a trace: the tokens that fall in
// to refill it start above the board and pass the frame along its top edge,
// which must show unchanged over them.
TEST_F(BoardPictures, NewTokensFallInBehindTheBoardsTopFrame) {
    playInPlaceOfTheStartupLevel("demo_level_classic_xml");
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(untilCameraRests());
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 30.0));
    M3::GameField* field = level()->mField;
    const int columns[] = {1, field->getWidth() / 2, field->getWidth() - 2};
    // Just above each column's top cell: on the frame and the strip above it.
    std::vector<std::pair<int, int>> points;
    for (int x : columns) {
        const KX::Rect cell = cellOnScreen(x, 0);
        for (float above : {3.0f, 8.0f, 20.0f}) {
            points.push_back({int((cell.left + cell.right) / 2.0f), int(cell.top - above)});
        }
    }
    const std::vector<uint32_t> resting = frame();
    ASSERT_FALSE(resting.empty());
    for (int x : columns) {
        if (M3::GameFieldToken* token = field->getCell(x, 0)->mToken) {
            field->removeToken(token, M3::DestroySilent);
        }
    }
    int enteringFrames = 0;
    int covered = 0;
    for (int frames = 0; frames < 300; ++frames) {
        pass();
        bool entering = false;
        for (int x : columns) {
            const M3::GameFieldToken* token = field->getCell(x, 0)->mToken;
            entering = entering || (token && token->mState == M3::TokenMoving && token->mPosition.y < 0.0f);
        }
        if (!entering) {
            if (enteringFrames > 0) {
                break;
            }
            continue;
        }
        ++enteringFrames;
        const std::vector<uint32_t> now = frame();
        for (const auto& [px, py] : points) {
            if (pixel(now, px, py) != pixel(resting, px, py) && ++covered <= 3) {
                ADD_FAILURE() << "a token falling in is drawn at (" << px << ", " << py << "), above the board: "
                              << std::hex << pixel(now, px, py) << " where the frame shows " << pixel(resting, px, py);
            }
        }
    }
    EXPECT_GT(enteringFrames, 0) << "no token fell in from above the board";
    EXPECT_EQ(covered, 0);
}

// Crystals by the dozen: the column is squeezed to the bar's height, and
// every crystal in it lies inside the bar's column.
TEST_F(BoardPictures, TheCrystalColumnStaysInsideTheBarHoweverManyItHolds) {
    playInPlaceOfTheStartupLevel("demo_level_classic_xml");
    if (HasFatalFailure()) {
        return;
    }
    M3::TokenCrystalsUI* bar = level()->mCrystalsUI;
    ASSERT_NE(bar, nullptr);
    std::vector<ShownPicture> pictures;
    GameTest::collectPictures(bar->mBarScene, pictures);
    const auto column = std::find_if(pictures.begin(), pictures.end(), [](const ShownPicture& p) { return p.node == "column"; });
    ASSERT_NE(column, pictures.end()) << "the bar has no column";
    for (int count : {1, 10, 25, 30, 60}) {
        while (int(bar->mCrystals.size()) < count) {
            bar->launchCrystal(1 + int(bar->mCrystals.size()) % 7, KX::Vector2<float>(500.0f, 400.0f));
        }
        bar->update(0.0f);
        for (size_t i = 0; i < bar->mCrystals.size(); ++i) {
            // Where the bar draws the crystal once it has landed.
            const M3::TokenCrystalsUI::FlyingCrystal& crystal = bar->mCrystals[i];
            AE::ISceneNode* scene = bar->mCrystalScenes[crystal.mColour];
            scene->updateWithWorldMatrix(0.0f, KX::Matrix3::translation(crystal.mTarget.x, crystal.mTarget.y));
            std::vector<ShownPicture> star;
            GameTest::collectPictures(scene, star);
            ASSERT_EQ(star.size(), 1u) << "crystal colour " << crystal.mColour;
            const KX::Rect& drawn = star.front().rect;
            EXPECT_TRUE(GameTest::inside(drawn, column->rect))
                << "of " << count << " crystals, crystal " << i << " lands at " << GameTest::describeRect(drawn)
                << ", outside the bar's column " << GameTest::describeRect(column->rect);
            if (HasFailure()) {
                return;
            }
        }
    }
}

// A rooms board shows the room the player is in: the board is drawn through
// the room's cells, none of the room beside it.
TEST_F(BoardPictures, ARoomsBoardShowsTheRoomThePlayerIsInAndNoneBesideIt) {
    playInPlaceOfTheStartupLevel("demo_level_rooms_xml");
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(untilCameraRests());
    M3::CameraViewport clip;
    ASSERT_TRUE(level()->boardClip(clip));
    // The first room: the board's first 9 columns.
    const KX::Rect first = cellOnScreen(0, 0);
    const KX::Rect last = cellOnScreen(8, 0);
    EXPECT_LE(clip.x1, last.right + GameTest::kSlack) << "the board is shown to x " << clip.x1
                                                      << ", past the room's right edge at " << last.right;
    EXPECT_GE(clip.x0, first.left - GameTest::kSlack) << "the board is shown from x " << clip.x0
                                                      << ", left of the room's edge at " << first.left;
}

} // namespace
