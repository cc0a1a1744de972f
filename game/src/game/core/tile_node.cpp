/*
 * Gives a tile's size for the spatial grid: its prototype's size, or 1×1 without one. It saves and
 * loads the four stored members through one field list, so both directions keep the same order.
 * Position and prototype are not stored.
 */
#include "game/core/tile_node.h"

#include "game/core/tile_prototype.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

KX::Vector2<float> TileNode::getSize() const {
    if (!mPrototype) {
        return KX::Vector2<float>(1.0f, 1.0f);
    }
    return KX::Vector2<float>(mPrototype->mWidth, mPrototype->mHeight);
}

template <class Io> int TileNode::fields(Io& io) {
    io.field("mLayerID", mLayerID);
    io.field("mCell", mCell);
    io.field("mTilePrototypeIndex", mTilePrototypeIndex);
    return io.field("mAlign", mAlign);
}

int TileNode::save(SaveGameOutputSerializer& out) { return fields(out); }

int TileNode::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
