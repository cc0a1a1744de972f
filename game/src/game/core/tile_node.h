// One tile of a tile scene: a prototype's picture in one cell and layer,
// aligned inside the cell.
#pragma once

#include "color.h"
#include "game/core/regular_grid.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>

namespace M3 {

class TilePrototype;

class TileNode : public IRegularGridEntity, public ISaveGameRecord {
public:
    TileNode() = default;
    TileNode(const TileNode&) = default;
    TileNode& operator=(const TileNode&) = default;
    ~TileNode() override = default;

    KX::Vector2<float> getSize() const override;
    KX::Vector2<float> getGridPosition() const override { return mPosition; }
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    // The tile's top-left corner in world units, set when it is placed.
    KX::Vector2<float> mPosition;
    TilePrototype* mPrototype = nullptr;
    KX::Vector2<int32_t> mCell;
    int32_t mLayerID = -1;
    int32_t mAlign = 0;
    int32_t mTilePrototypeIndex = -1;
    KX::Color mColor = KX::Color(0xFFFFFFFFu);
};

} // namespace M3
