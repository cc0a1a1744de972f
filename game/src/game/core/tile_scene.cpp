/*
 * Keeps the background tiles, their prototypes and definitions, and a cell grid indexing at most
 * one tile per cell and layer. load reads the definitions, the grid and the tile records, then
 * rebuilds the cells, creates prototypes and places the tiles. That order is needed because
 * placement reads prototype sizes and fills the cells. Drawing takes the spatial grid's visible
 * list when that grid is initialised and a camera is set; otherwise it walks the cells.
 */
#include "game/core/tile_scene.h"

#include "game/core/game_field.h"
#include "game/core/regular_grid.h"
#include "game/core/scene_tile_prototype.h"
#include "game/core/sprite_tile_prototype.h"
#include "game/core/visible_entities.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "log_system.h"

#include <algorithm>

namespace M3 {

template <class Io> int TileScene::TileDef::fields(Io& io) {
    io.field("mName", mName);
    io.field("mFilename", mFilename);
    return io.field("mType", mType);
}

int TileScene::TileDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int TileScene::TileDef::load(SaveGameInputSerializer& in) { return fields(in); }

template <class Io> int TileScene::TilesGrid::fields(Io& io) {
    io.field("mSize", mSize);
    return io.field("mStartPosition", mStartPosition);
}

int TileScene::TilesGrid::save(SaveGameOutputSerializer& out) { return fields(out); }

int TileScene::TilesGrid::load(SaveGameInputSerializer& in) { return fields(in); }

void TileScene::TilesGrid::rebuildCells() {
    mCells.clear();
    // The count is made in 64 bits, so two large int32 sides cannot overflow before the kMaxCells
    // check. Example: 70000 × 70000 is about 4.9e9, far above 2^20.
    const int64_t count = int64_t(mSize.x) * int64_t(mSize.y);
    if (mSize.x <= 0 || mSize.y <= 0 || count > kMaxCells) {
        // 0×0 is a valid empty grid and is not logged. Any other bad size is logged and reset to
        // 0×0, so cellAt refuses every cell.
        if (mSize.x != 0 || mSize.y != 0) {
            KX::writeLog("TILE SCENE: Bad grid size %i x %i, the scene has no cells", mSize.x, mSize.y);
        }
        mSize = KX::Vector2<int32_t>(0, 0);
        return;
    }
    mCells.resize(size_t(count));
    for (int row = 0; row < mSize.y; ++row) {
        for (int column = 0; column < mSize.x; ++column) {
            // Cells are stored row by row: with width 8, cell (3, 2) is at index 19.
            TilesCell& cell = mCells[size_t(row) * size_t(mSize.x) + size_t(column)];
            cell.mColumn = column;
            cell.mRow = row;
        }
    }
}

TileScene::TilesCell* TileScene::TilesGrid::cellAt(int column, int row) {
    // Null outside the grid. placeTiles relies on this to keep tiles with outside cells out of the
    // index.
    if (column < 0 || row < 0 || column >= mSize.x || row >= mSize.y) {
        return nullptr;
    }
    return &mCells[size_t(row) * size_t(mSize.x) + size_t(column)];
}

TileScene::TileScene(GameField* owner) : mOwner(owner), mSpatialGrid(new RegularGrid()) {
    // Without an owner, rebuildCells is not called, so mLayerFlags stays zero and the cell path of
    // drawLayer draws nothing until clear or load.
    if (mOwner) {
        resetGridToOwner();
        rebuildCells();
    }
}

TileScene::~TileScene() {
    deleteTiles();
    deletePrototypes();
    delete mSpatialGrid;
}

void TileScene::resetGridToOwner() {
    if (!mOwner) {
        mTilesGrid.mSize = KX::Vector2<int32_t>(0, 0);
        mTilesGrid.mCellSize = KX::Vector2<float>();
    } else {
        mTilesGrid.mSize = KX::Vector2<int32_t>(mOwner->getWidth(), mOwner->getHeight());
        mTilesGrid.mCellSize = mOwner->mCellSize;
    }
    mTilesGrid.mStartPosition = KX::Vector2<float>();
}

void TileScene::rebuildCells() {
    mTilesGrid.rebuildCells();
    // Each rebuild turns every layer back on.
    std::fill(std::begin(mLayerFlags), std::end(mLayerFlags), uint8_t(1));
}

void TileScene::deleteTiles() {
    if (mSpatialGrid) {
        // The spatial grid and the visible list drop their tile pointers before the tiles are
        // deleted.
        mSpatialGrid->release();
    }
    mVisible.clear();
    for (TileNode* tile : mTiles) {
        delete tile;
    }
    mTiles.clear();
}

void TileScene::deletePrototypes() {
    // Prototypes that are not owned are only forgotten.
    if (mOwnsPrototypes) {
        for (TilePrototype* prototype : mPrototypes) {
            delete prototype;
        }
    }
    mPrototypes.clear();
}

void TileScene::clear() {
    deleteTiles();
    deletePrototypes();
    mTilesDefList.clear();
    resetGridToOwner();
    rebuildCells();
}

int TileScene::save(SaveGameOutputSerializer& out) {
    out.saveList("mTilesDefList", mTilesDefList);
    out.saveObject("mTilesGrid", mTilesGrid);
    // Tiles are copied by value; only their stored fields reach the file.
    std::vector<TileNode> nodes;
    nodes.reserve(mTiles.size());
    for (const TileNode* tile : mTiles) {
        nodes.push_back(*tile);
    }
    return out.saveList("mNodesList", nodes);
}

int TileScene::load(SaveGameInputSerializer& in) {
    in.loadList("mTilesDefList", mTilesDefList);
    in.loadObject("mTilesGrid", mTilesGrid);
    std::vector<TileNode> nodes;
    const int result = in.loadList("mNodesList", nodes);
    // The old tiles go only after the list is read. Whatever nodes were read replace them, and the
    // read's result is returned at the end.
    deleteTiles();
    mTiles.reserve(nodes.size());
    for (const TileNode& node : nodes) {
        mTiles.push_back(new TileNode(node));
    }
    // The file keeps the grid's size and start; the cells are as large as
    // the board's, so tiles line up with it.
    mTilesGrid.mCellSize = mOwner ? mOwner->mCellSize : KX::Vector2<float>();
    rebuildCells();
    createPrototypes();
    placeTiles();
    return result;
}

void TileScene::createPrototypes() {
    for (const TileDef& def : mTilesDefList) {
        TilePrototype* prototype = nullptr;
        // Type names must match exactly; any other type makes no prototype.
        if (def.mType == "Empty") {
            prototype = new TilePrototype();
        } else if (def.mType == "Scene") {
            prototype = new SceneTilePrototype();
        } else if (def.mType == "Sprite") {
            prototype = new SpriteTilePrototype();
        } else {
            continue;
        }
        // init loads the resource and sets the size that placeTiles needs for alignment.
        prototype->init(def.mFilename, def.mName);
        mPrototypes.push_back(prototype);
    }
}

KX::Vector2<float> TileScene::alignInCell(int align, const KX::Vector2<float>& origin,
                                          const KX::Vector2<float>& cellSize, const KX::Vector2<float>& size) {
    const float x = origin.x;
    const float y = origin.y;
    // Example: with a cell 64 wide and a tile 48 wide, right is x + 16 and centreX is x + 8.
    const float right = x + cellSize.x - size.x;
    const float bottom = y + cellSize.y - size.y;
    const float centreX = x + cellSize.x * 0.5f - size.x * 0.5f;
    const float middleY = y + cellSize.y * 0.5f - size.y * 0.5f;
    switch (align) {
    case 0:
        return KX::Vector2<float>(x, y);
    case 1:
        return KX::Vector2<float>(right, y);
    case 2:
        return KX::Vector2<float>(centreX, middleY);
    case 3:
        return KX::Vector2<float>(x, bottom);
    case 4:
        return KX::Vector2<float>(right, bottom);
    case 5:
        return KX::Vector2<float>(centreX, y);
    case 6:
        return KX::Vector2<float>(x, middleY);
    case 7:
        return KX::Vector2<float>(right, middleY);
    case 8:
        return KX::Vector2<float>(centreX, bottom);
    default:
        return KX::Vector2<float>();
    }
}

void TileScene::placeTiles() {
    const KX::Vector2<float>& cellSize = mTilesGrid.mCellSize;
    for (TileNode* tile : mTiles) {
        const int index = tile->mTilePrototypeIndex;
        // Tiles without a valid prototype index stay without a prototype and out of the cells, and
        // drawTile skips them.
        if (index < 0 || size_t(index) >= mPrototypes.size()) {
            continue;
        }
        tile->mPrototype = mPrototypes[size_t(index)];
        const KX::Vector2<float> origin(mTilesGrid.mStartPosition.x + cellSize.x * float(tile->mCell.x),
                                        mTilesGrid.mStartPosition.y + cellSize.y * float(tile->mCell.y));
        // Alignment uses the prototype's unscaled size.
        tile->mPosition = alignInCell(tile->mAlign, origin, cellSize,
                                      KX::Vector2<float>(tile->mPrototype->mWidth, tile->mPrototype->mHeight));
        // A tile with an out-of-range layer keeps its position but is never drawn, since drawLayer
        // accepts only layers 0..9.
        if (tile->mLayerID < 0 || tile->mLayerID >= kLayerCount) {
            continue;
        }
        if (TilesCell* cell = mTilesGrid.cellAt(tile->mCell.x, tile->mCell.y)) {
            // A later tile in the same cell and layer replaces the earlier one in the index; both
            // stay in mTiles.
            cell->mLayers[tile->mLayerID] = tile;
        }
    }
}

void TileScene::buildSpatialGrid(const KX::Vector2<float>& cellSize) {
    if (!mSpatialGrid) {
        return;
    }
    mVisible.clear();
    KX::Vector2<float> minimum;
    KX::Vector2<float> maximum;
    for (const TileNode* tile : mTiles) {
        // The bounds span only the tiles' top-left corners, not their sizes.
        minimum.x = std::min(minimum.x, tile->mPosition.x);
        minimum.y = std::min(minimum.y, tile->mPosition.y);
        maximum.x = std::max(maximum.x, tile->mPosition.x);
        maximum.y = std::max(maximum.y, tile->mPosition.y);
    }
    // On a non-zero result no tile is inserted, and mVisible stays empty.
    if (mSpatialGrid->init(minimum, maximum, cellSize) != 0) {
        return;
    }
    for (TileNode* tile : mTiles) {
        mSpatialGrid->insert(tile);
    }
}

void TileScene::update(float dt) {
    // The visible list is refreshed only with an initialised grid and a camera. Prototypes are
    // updated every frame regardless, though scene tiles advance only once.
    if (mSpatialGrid && mSpatialGrid->isInitialised() && mCamera) {
        mSpatialGrid->updateVisibleCells(mCamera);
        collectVisibleEntities(*mSpatialGrid, mVisible);
    }
    for (TilePrototype* prototype : mPrototypes) {
        prototype->update(dt);
    }
}

namespace {

void drawTile(TileNode& tile) {
    TilePrototype* prototype = tile.mPrototype;
    if (!prototype) {
        return;
    }
    // One prototype is shared by many tiles, so its pose is overwritten for each tile just before
    // drawing. Scale and angle are reset to identity each time.
    prototype->mPosition = tile.mPosition;
    prototype->mScale = KX::Vector2<float>(1.0f, 1.0f);
    prototype->mAngle = 0.0f;
    prototype->mColor = tile.mColor;
    prototype->draw();
}

} // namespace

// Tiles come out of the grid and the cells already in drawing order: within
// one layer nothing overlaps in a way that needs sorting.
void TileScene::drawLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount) {
        return;
    }
    if (mSpatialGrid && mSpatialGrid->isInitialised() && mCamera) {
        // This path ignores mLayerFlags.
        for (TileNode* tile : mVisible) {
            if (tile->mLayerID == layer) {
                drawTile(*tile);
            }
        }
        return;
    }
    if (!mLayerFlags[layer]) {
        return;
    }
    // The cell path walks row by row, so within a layer tiles draw in row order.
    for (TilesCell& cell : mTilesGrid.mCells) {
        if (TileNode* tile = cell.mLayers[layer]) {
            drawTile(*tile);
        }
    }
}

} // namespace M3
