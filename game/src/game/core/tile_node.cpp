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

int TileNode::save(SaveGameOutputSerializer& out) {
    out.saveInt("mLayerID", mLayerID);
    out.saveIntPair("mCell", mCell);
    out.saveInt("mTilePrototypeIndex", mTilePrototypeIndex);
    return out.saveInt("mAlign", mAlign);
}

int TileNode::load(SaveGameInputSerializer& in) {
    in.loadInt("mLayerID", mLayerID);
    in.loadIntPair("mCell", mCell);
    in.loadInt("mTilePrototypeIndex", mTilePrototypeIndex);
    return in.loadInt("mAlign", mAlign);
}

} // namespace M3
