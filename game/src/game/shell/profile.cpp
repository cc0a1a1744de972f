#include "game/shell/profile.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int Profile::save(SaveGameOutputSerializer& out) {
    out.saveWString("mName", mName);
    out.saveInt("mID", mID);
    out.saveBool("mDefault", mDefault);
    return out.saveObject("mGamePlayParams", mGamePlayParams);
}

int Profile::load(SaveGameInputSerializer& in) {
    in.loadWString("mName", mName);
    in.loadInt("mID", mID);
    in.loadBool("mDefault", mDefault);
    return in.loadObject("mGamePlayParams", mGamePlayParams);
}

} // namespace M3
