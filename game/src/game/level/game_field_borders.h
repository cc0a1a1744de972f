// The frame around the playable cells of a board: twelve kinds of border
// pieces chosen cell by cell from which neighbours are missing, added to the
// background's decorations scene on layer 3. A neighbour is missing when it
// lies outside the board or is a hole.
#pragma once

#include "game/level/borders_creator.h"

namespace M3 {

class DecorationsScene;
class GameField;
class SpriteDecoration;

class GameFieldBorders final : public BordersCreator {
public:
    static constexpr int kBorderLayer = 3;

    GameFieldBorders(GameField* field, DecorationsScene* decorations) : mField(field), mDecorations(decorations) {}
    ~GameFieldBorders() = default;

    // The twelve piece prototypes, handed to the decorations scene.
    void createPieces();
    // Places the pieces for the current board and rebuilds the decorations
    // scene's grid so that they show.
    void build();

    KX::Vector2<float> getPieceSize(int kind) const override;
    KX::Vector2<float> getCellSize() const override;
    KX::Vector2<float> getCellPosition(const BorderRecord& record) const override;
    void placePiece(const KX::Vector2<float>& position, int kind) override;

    GameField* mField;
    DecorationsScene* mDecorations;
    // Owned by the decorations scene.
    SpriteDecoration* mPieces[kPieceKinds] = {};

private:
    void collectPlayableCells();
};

} // namespace M3
