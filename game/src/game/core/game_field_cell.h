// The board's cells and their clusters of 3 by 3, the unit in which the
// board decides what the camera shows.
#pragma once

#include <cstdint>

namespace M3 {

class GameFieldToken;

enum GameFieldCellType {
    CellPlayable = 0,
    // A hole: no token is placed in it and falling tokens pass over it.
    CellHole = 1,
};

struct GameFieldCell {
    int32_t mType = CellPlayable;
    uint16_t x = 0;
    uint16_t y = 0;
    GameFieldToken* mToken = nullptr;
    // Set while a game element's reserve zone covers the cell.
    uint8_t mReserved = 0;
    // Set while a cell-chain element holds the cell.
    uint8_t mChained = 0;
};

struct CellCluster {
    static constexpr int kSide = 3;
    static constexpr int kCellCount = 9;

    // Row-major: cell (x, y) is entry (y % 3) * 3 + (x % 3).
    GameFieldCell mCells[kCellCount];
    // Offsets (-1,-1) (0,-1) (1,-1) (-1,0) (1,0) (-1,1) (0,1) (1,1); null at the edge.
    CellCluster* mNeighbours[8] = {};
    int32_t cx = 0;
    int32_t cy = 0;
    uint8_t mHidden = 1;
};

} // namespace M3
