#include "game/shell/profile_settings.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int ProfileSettings::save(SaveGameOutputSerializer& out) {
    out.saveFloat("mMusicVolume", mMusicVolume);
    out.saveFloat("mSoundVolume", mSoundVolume);
    out.saveBool("mSystemCursor", mSystemCursor);
    return out.saveBool("mFullscreen", mFullscreen);
}

int ProfileSettings::load(SaveGameInputSerializer& in) {
    in.loadFloat("mMusicVolume", mMusicVolume);
    in.loadFloat("mSoundVolume", mSoundVolume);
    in.loadBool("mSystemCursor", mSystemCursor);
    return in.loadBool("mFullscreen", mFullscreen);
}

} // namespace M3
