// Play on a board wider than the screen, shared by the test that checks a
// long game leaves no component behind and the benchmark that measures its
// memory: the camera sweeps the board while moves are made on it, so that
// clusters come into view and go out again.
#pragma once

namespace M3 {
class GameField;
class Match3GameBase;
} // namespace M3

namespace M3Test {

// Puts the camera where a sweep from the board's left edge to its right and
// back, once every 40 turns, has it at the given turn.
void sweepCamera(M3::GameField& field, int turn);

// Swaps one of the moves the board offers, the pick-th of them modulo their
// count; false when the board offers none.
bool swapOneMove(M3::Match3GameBase& game, int pick);

} // namespace M3Test
