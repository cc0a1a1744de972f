/*
 * Draws the frame around a board: createPieces makes one sprite prototype per piece kind, and
 * build lists every cell that isn't a hole, lets BordersCreator work out the records and place
 * pieces through the overrides here, and then rebuilds the decorations grid. Sizes and positions
 * come from the game field.
 */
#include "game/level/game_field_borders.h"

#include "game/core/game_field.h"
#include "game/core/decorations_scene.h"
#include "game/core/sprite_decoration.h"

#include <cstdio>

namespace M3 {

void GameFieldBorders::createPieces() {
    if (!mDecorations) {
        return;
    }
    // Prototype names carry the kind index, so kind 0 is s_border_0_gamefield_borders_psd.
    for (int kind = 0; kind < kPieceKinds; ++kind) {
        char name[64];
        std::snprintf(name, sizeof name, "s_border_%i_gamefield_borders_psd", kind);
        SpriteDecoration* piece = new SpriteDecoration();
        piece->init("gamefield_borders_sprites", name);
        mDecorations->addPrototype(piece, false);
        mPieces[kind] = piece;
    }
}

void GameFieldBorders::collectPlayableCells() {
    mInputCells.clear();
    if (!mField) {
        return;
    }
    for (int y = 0; y < mField->getHeight(); ++y) {
        for (int x = 0; x < mField->getWidth(); ++x) {
            const GameFieldCell* cell = mField->getCell(x, y);
            // Missing cells and holes are left out of the input.
            if (cell && cell->mType != CellHole) {
                mInputCells.push_back(Cell{x, y});
            }
        }
    }
}

void GameFieldBorders::build() {
    collectPlayableCells();
    BordersCreator::build();
    // A cell closed on every side needs no record of its own.
    std::erase_if(mRecords, [](const BorderRecord& record) {
        for (int i = 0; i < 8; ++i) {
            if (record.open[i]) {
                return false;
            }
        }
        return true;
    });
    // The grid is rebuilt only after every piece has been placed.
    if (mDecorations) {
        mDecorations->buildSpatialGrid(getCellSize());
    }
}

KX::Vector2<float> GameFieldBorders::getPieceSize(int kind) const {
    // A zero size is returned for an out-of-range kind or a prototype that createPieces never
    // made.
    if (kind < 0 || kind >= kPieceKinds || !mPieces[kind]) {
        return KX::Vector2<float>();
    }
    return KX::Vector2<float>(mPieces[kind]->mWidth, mPieces[kind]->mHeight);
}

KX::Vector2<float> GameFieldBorders::getCellSize() const { return mField ? mField->mCellSize : KX::Vector2<float>(); }

KX::Vector2<float> GameFieldBorders::getCellPosition(const BorderRecord& record) const {
    return mField ? mField->cellToWorld(record.x, record.y) : KX::Vector2<float>();
}

void GameFieldBorders::placePiece(const KX::Vector2<float>& position, int kind) {
    if (!mDecorations || kind < 0 || kind >= kPieceKinds) {
        return;
    }
    mDecorations->addNode(mPieces[kind], 0.0f, kBorderLayer, position.x, position.y, 1.0f, 1.0f);
}

} // namespace M3
