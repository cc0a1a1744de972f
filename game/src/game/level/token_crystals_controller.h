// Keeps crystals on the field. Until crystals are scattered over tokens this
// holds only what the boosters rely on: the extra crystals a booster allows
// for one level, and which token components are crystals.
#pragma once

#include "game/shell/game_message_listener.h"

#include <cstdint>

namespace M3 {

class GameFieldTokenComponent;
class Match3GameExtension;

class TokenCrystalsController : public IGameMessageListener {
public:
    explicit TokenCrystalsController(Match3GameExtension* game) : mGame(game) {}

    // A won or lost level ends what a booster allowed.
    void onGameMessage(GameMessage& message) override;

    // True for a component of one of the seven "token_component_crystal_<colour>" definitions.
    static bool isCrystalComponent(const GameFieldTokenComponent* component);

    Match3GameExtension* mGame;
    // Crystals allowed on the field beyond the profile's upgrade.
    int32_t mExtraCrystals = 0;
};

} // namespace M3
