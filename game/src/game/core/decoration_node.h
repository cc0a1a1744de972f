// One decoration: a prototype's picture at a free position, turned and
// scaled, in one draw layer.
#pragma once

#include "game/core/regular_grid.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>

namespace M3 {

class DecorationPrototype;

class DecorationNode : public IRegularGridEntity, public ISaveGameRecord {
public:
    DecorationNode() = default;
    DecorationNode(const DecorationNode&) = default;
    DecorationNode& operator=(const DecorationNode&) = default;
    ~DecorationNode() override = default;

    // A mirrored decoration covers as much of the world as an upright one.
    KX::Vector2<float> getSize() const override;
    KX::Vector2<float> getGridPosition() const override { return mPosition; }
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    KX::Vector2<float> mPosition;
    KX::Vector2<float> mScale = KX::Vector2<float>(1.0f, 1.0f);
    float mAngle = 0.0f;
    DecorationPrototype* mPrototype = nullptr;
    int32_t mPrototypeIndex = -1;
    int32_t mLayerID = 0;
};

} // namespace M3
