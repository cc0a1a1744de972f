#include "game/powerups/fireball_totem_parameters.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int FireballTotemParameters::save(SaveGameOutputSerializer& out) {
    out.saveFloat("mPreparationStateDuration", mPreparationStateDuration);
    out.saveFloat("mThrowFireballsStateDuration", mThrowFireballsStateDuration);
    out.saveFloat("mDestroyTokensStateDuration", mDestroyTokensStateDuration);
    out.saveVector2("mFireballFXStartPosition", mFireballFXStartPosition);
    return out.saveFloat("mFireballFXWaveLength", mFireballFXWaveLength);
}

int FireballTotemParameters::load(SaveGameInputSerializer& in) {
    in.loadFloat("mPreparationStateDuration", mPreparationStateDuration);
    in.loadFloat("mThrowFireballsStateDuration", mThrowFireballsStateDuration);
    in.loadFloat("mDestroyTokensStateDuration", mDestroyTokensStateDuration);
    in.loadVector2("mFireballFXStartPosition", mFireballFXStartPosition);
    return in.loadFloat("mFireballFXWaveLength", mFireballFXWaveLength);
}

} // namespace M3
