#include "game/core/game_element_def.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int GameElementDef::save(SaveGameOutputSerializer& out) {
    out.saveString("mName", mName);
    out.saveString("mType", mType);
    out.saveString("mSceneFileName", mSceneFileName);
    out.saveList("mShapeAABBs", mShapeAABBs);
    out.saveList("mReserveZones", mReserveZones);
    out.saveList("mResponseZones", mResponseZones);
    out.saveVector2("mPosition", mPosition);
    out.saveInt("mZOrder", mZOrder);
    return out.saveInt("mScore", mScore);
}

int GameElementDef::load(SaveGameInputSerializer& in) {
    in.loadString("mName", mName);
    in.loadString("mType", mType);
    in.loadString("mSceneFileName", mSceneFileName);
    in.loadList("mShapeAABBs", mShapeAABBs);
    in.loadList("mReserveZones", mReserveZones);
    in.loadList("mResponseZones", mResponseZones);
    in.loadVector2("mPosition", mPosition);
    in.loadInt("mZOrder", mZOrder);
    return in.loadInt("mScore", mScore);
}

} // namespace M3
