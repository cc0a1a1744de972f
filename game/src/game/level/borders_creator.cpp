/*
 * Builds one record per input cell, with a flag for each of its eight neighbours that is not an
 * input cell. It then places side pieces for every record before any corner pieces. The subclass
 * may change a record's flags in adjustBorderFlags before it is stored, and it supplies the sizes,
 * positions and what placePiece does.
 */
#include "game/level/borders_creator.h"

namespace M3 {

namespace {

// One offset per Direction value, in the enum's order, so open[i] describes the neighbour at
// kOffsets[i].
const int kOffsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

} // namespace

bool BordersCreator::isInputCell(int x, int y) const {
    // A linear scan, so each cell's eight neighbour checks cost eight passes over all input cells.
    for (const Cell& cell : mInputCells) {
        if (cell.x == x && cell.y == y) {
            return true;
        }
    }
    return false;
}

void BordersCreator::addCell(const Cell& cell) {
    BorderRecord record;
    record.x = cell.x;
    record.y = cell.y;
    for (int i = 0; i < 8; ++i) {
        record.open[i] = isInputCell(cell.x + kOffsets[i][0], cell.y + kOffsets[i][1]) ? 0 : 1;
    }
    adjustBorderFlags(record);
    mRecords.push_back(record);
}

void BordersCreator::build() {
    mRecords.clear();
    for (const Cell& cell : mInputCells) {
        addCell(cell);
    }
    for (const BorderRecord& record : mRecords) {
        placeSidePiece(record);
    }
    for (const BorderRecord& record : mRecords) {
        placeCornerPieces(record);
    }
}

void BordersCreator::placeSidePiece(const BorderRecord& record) {
    const KX::Vector2<float> p = getCellPosition(record);
    const KX::Vector2<float> c = getCellSize();
    // Side pieces use their direction as the piece kind. Right and below pieces start at the
    // cell's far edge. Left and above pieces are shifted back by their own size, so for a cell at
    // x 0 and a left piece 3 wide, the piece sits at x -3.
    if (record.open[Right]) {
        placePiece(KX::Vector2<float>(p.x + c.x, p.y), Right);
    }
    if (record.open[Left]) {
        placePiece(KX::Vector2<float>(p.x - getPieceSize(Left).x, p.y), Left);
    }
    if (record.open[Below]) {
        placePiece(KX::Vector2<float>(p.x, p.y + c.y), Below);
    }
    if (record.open[Above]) {
        placePiece(KX::Vector2<float>(p.x, p.y - getPieceSize(Above).y), Above);
    }
}

// An open diagonal with both of its sides open is an outer corner; with both
// sides closed it is the inner notch of an L. A closed diagonal with both
// sides open means two cells that touch only at that corner: the upper
// corners fill the gap with two pieces, the lower ones leave it to the cell
// below.
void BordersCreator::placeCornerPieces(const BorderRecord& record) {
    const uint8_t* f = record.open;
    const KX::Vector2<float> p = getCellPosition(record);
    const KX::Vector2<float> c = getCellSize();
    auto s = [this](int kind) { return getPieceSize(kind); };

    // Left corner pieces are shifted back by their own width and upper ones by their own height,
    // so each ends flush with the matching corner of the cell.
    if (f[AboveLeft]) {
        if (f[Left] && f[Above]) {
            placePiece(KX::Vector2<float>(p.x - s(4).x, p.y - s(4).y), 4);
        } else if (!f[Left] && !f[Above]) {
            placePiece(KX::Vector2<float>(p.x - s(5).x, p.y - s(5).y), 5);
        }
    } else if (f[Left] && f[Above]) {
        // Piece 9 sits left of the cell at its top and piece 7 above it at its left edge, together
        // covering the corner where the diagonal cell touches.
        placePiece(KX::Vector2<float>(p.x - s(9).x, p.y), 9);
        placePiece(KX::Vector2<float>(p.x, p.y - s(7).y), 7);
    }

    if (f[AboveRight]) {
        if (f[Above] && f[Right]) {
            placePiece(KX::Vector2<float>(p.x + c.x, p.y - s(6).y), 6);
        } else if (!f[Above] && !f[Right]) {
            placePiece(KX::Vector2<float>(p.x + c.x, p.y - s(7).y), 7);
        }
    } else if (f[Above] && f[Right]) {
        // Piece 5 ends at the cell's right edge above it, and piece 11 sits right of the cell at
        // its top.
        placePiece(KX::Vector2<float>(p.x + c.x - s(5).x, p.y - s(5).y), 5);
        placePiece(KX::Vector2<float>(p.x + c.x, p.y), 11);
    }

    if (f[BelowRight]) {
        if (f[Right] && f[Below]) {
            placePiece(KX::Vector2<float>(p.x + c.x, p.y + c.y), 8);
        } else if (!f[Right] && !f[Below]) {
            placePiece(KX::Vector2<float>(p.x + c.x, p.y + c.y), 11);
        }
    }

    if (f[BelowLeft]) {
        if (f[Left] && f[Below]) {
            placePiece(KX::Vector2<float>(p.x - s(10).x, p.y + c.y), 10);
        } else if (!f[Left] && !f[Below]) {
            placePiece(KX::Vector2<float>(p.x - s(9).x, p.y + c.y), 9);
        }
    }
}

} // namespace M3
