// Decides which side and corner pieces surround a set of board cells and
// hands each piece to its subclass to place. The subclass supplies the cell
// and piece geometry and what placing means.
#pragma once

#include "vector2.h"

#include <cstdint>
#include <vector>

namespace M3 {

class BordersCreator {
public:
    // Directions of the open flags.
    enum Direction {
        Right = 0,
        Left = 1,
        Below = 2,
        Above = 3,
        AboveLeft = 4,
        AboveRight = 5,
        BelowRight = 6,
        BelowLeft = 7,
    };
    static constexpr int kPieceKinds = 12;

    struct Cell {
        int x = 0;
        int y = 0;
    };
    struct BorderRecord {
        int x = 0;
        int y = 0;
        // 1 where the neighbour in that direction is not an input cell.
        uint8_t open[12] = {};
    };

    BordersCreator() = default;
    BordersCreator(const BordersCreator&) = delete;
    BordersCreator& operator=(const BordersCreator&) = delete;

    virtual void rebuild() {}
    virtual void releasePieces() {}
    virtual void clearPlaced() {}
    virtual void adjustBorderFlags(BorderRecord& record) { (void)record; }
    virtual void addCell(const Cell& cell);
    virtual KX::Vector2<float> getPieceSize(int kind) const {
        (void)kind;
        return KX::Vector2<float>();
    }
    virtual KX::Vector2<float> getCellSize() const { return KX::Vector2<float>(); }
    virtual KX::Vector2<float> getCellPosition(const BorderRecord& record) const {
        (void)record;
        return KX::Vector2<float>();
    }
    virtual void placePiece(const KX::Vector2<float>& position, int kind) {
        (void)position;
        (void)kind;
    }

    // Records for the input cells, then their side and corner pieces.
    void build();
    bool isInputCell(int x, int y) const;

    std::vector<BorderRecord> mRecords;
    std::vector<Cell> mInputCells;

protected:
    // Deleted through the subclass only.
    ~BordersCreator() = default;

private:
    void placeSidePiece(const BorderRecord& record);
    void placeCornerPieces(const BorderRecord& record);
};

} // namespace M3
