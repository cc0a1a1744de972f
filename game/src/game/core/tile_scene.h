// The tiled half of a level's background: pictures laid on a grid of cells,
// at most one tile per cell and layer (layers 0..9), each aligned inside its
// cell. A spatial grid over the tiles limits drawing to what the field
// camera shows.
#pragma once

#include "game/core/tile_node.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace M3 {

class Camera;
class GameField;
class RegularGrid;
class TilePrototype;

class TileScene : public ISaveGameRecord {
public:
    static constexpr int kLayerCount = 10;
    // A grid larger than this many cells is taken for broken data.
    static constexpr int64_t kMaxCells = 1 << 20;

    struct TileDef {
        int save(SaveGameOutputSerializer& out);
        int load(SaveGameInputSerializer& in);
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        std::string mName;
        std::string mFilename;
        std::string mType;
    };

    struct TilesCell {
        int32_t mColumn = 0;
        int32_t mRow = 0;
        TileNode* mLayers[kLayerCount] = {};
    };

    struct TilesGrid {
        int save(SaveGameOutputSerializer& out);
        int load(SaveGameInputSerializer& in);
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);
        // Empties every cell; the cells are made row by row.
        void rebuildCells();
        TilesCell* cellAt(int column, int row);

        KX::Vector2<int32_t> mSize;
        KX::Vector2<float> mCellSize;
        KX::Vector2<float> mStartPosition;
        std::vector<TilesCell> mCells;
    };

    explicit TileScene(GameField* owner);
    virtual ~TileScene();
    TileScene(const TileScene&) = delete;
    TileScene& operator=(const TileScene&) = delete;

    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;

    void clear();
    void buildSpatialGrid(const KX::Vector2<float>& cellSize);
    void update(float dt);
    void drawLayer(int layer);
    void setCamera(const Camera* camera) { mCamera = camera; }

    // The top-left corner of a tile of the given size in the cell whose
    // top-left corner is origin; (0, 0) for an unknown alignment.
    static KX::Vector2<float> alignInCell(int align, const KX::Vector2<float>& origin,
                                          const KX::Vector2<float>& cellSize, const KX::Vector2<float>& size);

    GameField* mOwner;
    TilesGrid mTilesGrid;
    uint8_t mLayerFlags[kLayerCount] = {};
    uint8_t mOwnsPrototypes = 1;
    std::vector<TilePrototype*> mPrototypes;
    std::vector<TileDef> mTilesDefList;
    std::vector<TileNode*> mTiles;
    RegularGrid* mSpatialGrid = nullptr;
    const Camera* mCamera = nullptr;
    std::vector<TileNode*> mVisible;

private:
    void resetGridToOwner();
    void rebuildCells();
    void createPrototypes();
    void placeTiles();
    void deleteTiles();
    void deletePrototypes();
};

} // namespace M3
