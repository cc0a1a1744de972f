// Gathers every crystal on the board at once.
#pragma once

#include "game/core/game_field_token.h"
#include "game/powerups/booster.h"

#include <vector>

namespace M3 {

class GameField;

// A token that carries a crystal above its first layer.
bool carriesCrystal(const GameFieldToken* token);
// The cells of every crystal-carrying token inside the field, cluster by cluster.
void collectCrystalTokens(const GameField* field, std::vector<TokenCell>& cells);
// Starts the destruction of every crystal-carrying token inside the field;
// instant: done at once.
void destroyCrystalTokens(GameField* field, bool instant = false);

class CrystalCollectorBooster : public IBooster {
public:
    CrystalCollectorBooster() : IBooster(0) {}

    const char* getName() const override { return "CrystalCollectorBooster"; }
    void apply() override;
};

} // namespace M3
