/*
 * Builds the fireball totem from its loaded parameters as three timed phases: preparation,
 * throwing fireballs and destroying tokens. onPhase dispatches each phase number to its handler.
 * throwFireballsAt launches one flight per aim point from the configured start position, then
 * plays the given sound.
 */
#include "game/powerups/fireball_totem.h"

#include "game/core/game_field.h"

namespace M3 {

FireballTotem::FireballTotem(Match3GameExtension* game, int index, const char* resource, const char* node)
    : ITotem(game, index) {
    loadParameters(resource, node, mParameters);
    // Durations are queued in this order, one per phase that onPhase handles.
    const float durations[] = {mParameters.mPreparationStateDuration, mParameters.mThrowFireballsStateDuration,
                               mParameters.mDestroyTokensStateDuration};
    queuePhases(durations, 3);
}

void FireballTotem::onPhase(int phase) {
    switch (phase) {
    case Preparation:
        prepare();
        break;
    case ThrowFireballs:
        throwFireballs();
        break;
    case DestroyTokens:
        destroyTokens();
        break;
    default:
        break;
    }
}

void FireballTotem::throwFireballsAt(int key, const std::vector<TokenCell>& cells,
                                     const std::vector<KX::Vector2<float>>& aims, const char* sound) {
    const GameField* board = field();
    std::vector<uint8_t> sides;
    // Without a board the height passed is 0; sides[i] is read for every aim, so cells must yield
    // at least as many flags as there are aims.
    assignSideFlags(cells, board ? board->getHeight() : 0, sides);
    for (size_t i = 0; i < aims.size(); ++i) {
        // Each flight lasts the throw phase's duration and uses the configured wave length, with
        // its side flag turned into a bool.
        startFlying(key, mParameters.mFireballFXStartPosition, aims[i], sides[i] != 0,
                    mParameters.mFireballFXWaveLength, mParameters.mThrowFireballsStateDuration);
    }
    playSound(sound);
}

} // namespace M3
