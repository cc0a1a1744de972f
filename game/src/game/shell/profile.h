// One named player profile with its progress.
#pragma once

#include "game/shell/profile_gameplay_params.h"

#include <cstdint>
#include <string>

namespace M3 {

struct Profile : ISaveGameRecord {
    // Stored as a list of UTF-16 code units.
    std::wstring mName;
    // True for the profile the system made by itself at first start.
    bool mDefault = false;
    // Also the number in the profile's file names.
    int32_t mID = 0;
    ProfileGameplayParams mGamePlayParams;

    virtual ~Profile() { release(); }
    // The destructor's body: frees the completed key levels and the name.
    void release();
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);
};

} // namespace M3
