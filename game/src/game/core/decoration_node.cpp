/*
 * Gives a decoration its world extent for the spatial grid, and writes and reads its stored
 * members through one template so that save and load keep the same field order.
 */
#include "game/core/decoration_node.h"

#include "game/core/decoration_prototype.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include <cmath>

namespace M3 {

KX::Vector2<float> DecorationNode::getSize() const {
    if (!mPrototype) {
        return KX::Vector2<float>(1.0f, 1.0f);
    }
    // E.g. a scale of (-2, 0.5) on a 10 by 4 prototype gives a size of 20 by 2.
    return KX::Vector2<float>(std::fabs(mScale.x) * mPrototype->mWidth, std::fabs(mScale.y) * mPrototype->mHeight);
}

template <class Io> int DecorationNode::fields(Io& io) {
    io.field("mLayerID", mLayerID);
    io.field("mPosition", mPosition);
    io.field("mPrototypeIndex", mPrototypeIndex);
    io.field("mAngle", mAngle);
    return io.field("mScale", mScale);
}

int DecorationNode::save(SaveGameOutputSerializer& out) { return fields(out); }

int DecorationNode::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
