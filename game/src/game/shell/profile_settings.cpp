/*
 * Saves and loads the settings through one field list shared by both directions, so volumes,
 * cursor and window mode keep the same names and order.
 */
#include "game/shell/profile_settings.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int ProfileSettings::fields(Io& io) {
    io.field("mMusicVolume", mMusicVolume);
    io.field("mSoundVolume", mSoundVolume);
    io.field("mSystemCursor", mSystemCursor);
    return io.field("mFullscreen", mFullscreen);
}

int ProfileSettings::save(SaveGameOutputSerializer& out) { return fields(out); }

int ProfileSettings::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
