/*
 * Reads and writes an element definition through one field list in stored order. mIndex is not in
 * that list, so load leaves it unchanged.
 */
#include "game/core/game_element_def.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

template <class Io> int GameElementDef::fields(Io& io) {
    io.field("mName", mName);
    io.field("mType", mType);
    io.field("mSceneFileName", mSceneFileName);
    io.field("mShapeAABBs", mShapeAABBs);
    io.field("mReserveZones", mReserveZones);
    io.field("mResponseZones", mResponseZones);
    io.field("mPosition", mPosition);
    io.field("mZOrder", mZOrder);
    return io.field("mScore", mScore);
}

int GameElementDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameElementDef::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
