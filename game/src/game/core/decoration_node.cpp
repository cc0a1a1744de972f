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
    return KX::Vector2<float>(std::fabs(mScale.x) * mPrototype->mWidth, std::fabs(mScale.y) * mPrototype->mHeight);
}

int DecorationNode::save(SaveGameOutputSerializer& out) {
    out.saveInt("mLayerID", mLayerID);
    out.saveVector2("mPosition", mPosition);
    out.saveInt("mPrototypeIndex", mPrototypeIndex);
    out.saveFloat("mAngle", mAngle);
    return out.saveVector2("mScale", mScale);
}

int DecorationNode::load(SaveGameInputSerializer& in) {
    in.loadInt("mLayerID", mLayerID);
    in.loadVector2("mPosition", mPosition);
    in.loadInt("mPrototypeIndex", mPrototypeIndex);
    in.loadFloat("mAngle", mAngle);
    return in.loadVector2("mScale", mScale);
}

} // namespace M3
