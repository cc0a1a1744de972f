// The plain colour tokens on a board: the ones a bonus, a totem or a flying
// bottle may land on.
#pragma once

#include <vector>

namespace M3 {

class GameField;
class GameFieldToken;

// True for a token of one layer that is a plain colour token.
bool isPlainToken(const GameFieldToken* token);

// True while the token is being destroyed or shuffled away.
bool isTokenLeaving(const GameFieldToken* token);

// Appends the resting plain colour tokens of one layer outside the excluded
// group (-1: none excluded), in board order; a null field adds nothing.
void collectPlainTokens(const GameField* field, std::vector<GameFieldToken*>& out, int excludedGroup);

} // namespace M3
