/*
 * Drives play on a wide board: sweepCamera sets the camera centre from the turn number alone, and
 * swapOneMove lists the moves the swap controller finds under the field's gravity and tries one of
 * them.
 */
#include "scrolling_board_play.h"

#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/match3_game_base.h"

namespace M3Test {

void sweepCamera(M3::GameField& field, int turn) {
    const float sweep = static_cast<float>(turn % 40) / 20.0f;
    // Turn 30 gives a sweep of 1.5 and along 0.5, which is half the board's width on the way back.
    const float along = sweep <= 1.0f ? sweep : 2.0f - sweep;
    field.getCamera()->mCentre.x = along * field.getWidth() * field.mCellSize.x;
}

bool swapOneMove(M3::Match3GameBase& game, int pick) {
    M3::GameField& field = *game.mField;
    auto* swaps = static_cast<M3::GameFieldControllerSwap*>(game.mSwapController);
    M3::AvailableMoveList found;
    swaps->findAvailableMoves(&field, found, field.mGravityDirection);
    if (found.mCount <= 0) {
        return false;
    }
    const M3::AvailableMove& move = found.mMoves[pick % found.mCount];
    swaps->trySwap(move.mCell, M3::TokenCell{move.mCell.x + move.mDirection.x, move.mCell.y + move.mDirection.y});
    return true;
}

} // namespace M3Test
