/*
 * Profile saving and loading run through one field list, so both directions use the same names and
 * order.
 */
#include "game/shell/profile.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int Profile::fields(Io& io) {
    io.field("mName", mName);
    io.field("mID", mID);
    io.field("mDefault", mDefault);
    return io.field("mGamePlayParams", mGamePlayParams);
}

void Profile::release() {
    // Swapping with empty containers frees their storage, not just their contents.
    std::vector<std::string>().swap(mGamePlayParams.mCompletedKeyLevelsList);
    std::wstring().swap(mName);
}

int Profile::save(SaveGameOutputSerializer& out) { return fields(out); }

int Profile::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
