/*
 * Saves and loads the fireball totems' settings through one template, so both directions walk the
 * same five fields in the same order.
 */
#include "game/powerups/fireball_totem_parameters.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int FireballTotemParameters::fields(Io& io) {
    io.field("mPreparationStateDuration", mPreparationStateDuration);
    io.field("mThrowFireballsStateDuration", mThrowFireballsStateDuration);
    io.field("mDestroyTokensStateDuration", mDestroyTokensStateDuration);
    io.field("mFireballFXStartPosition", mFireballFXStartPosition);
    // save() and load() return only the last field's result.
    return io.field("mFireballFXWaveLength", mFireballFXWaveLength);
}

int FireballTotemParameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int FireballTotemParameters::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
