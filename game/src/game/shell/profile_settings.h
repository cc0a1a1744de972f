// The settings of the current profile: volumes, window mode, cursor kind.
#pragma once

#include "game/shell/save_game_serializer.h"

namespace M3 {

struct ProfileSettings : ISaveGameRecord {
    float mMusicVolume = 1.0f;
    float mSoundVolume = 1.0f;
    // True: the system's cursor is shown; false: the game draws its own.
    bool mSystemCursor = false;
    bool mFullscreen = true;

    virtual ~ProfileSettings() = default;
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
};

} // namespace M3
