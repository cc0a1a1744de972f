// The border of ground pieces around the ground cells of a mining level:
// twelve piece sprites, placed around every wall element's cell that is not
// being destroyed, and drawn through the field camera.
#pragma once

#include "game/level/borders_creator.h"

#include <vector>

namespace KX {
class Sprite;
}

namespace M3 {

class Match3GameExtension;

class GroundBordersCreator final : public BordersCreator {
public:
    struct PlacedPiece {
        float x = 0.0f;
        float y = 0.0f;
        KX::Sprite* sprite = nullptr;
    };

    explicit GroundBordersCreator(Match3GameExtension* game) : mGame(game) {}
    ~GroundBordersCreator();

    void rebuild() override;
    void releasePieces() override;
    void clearPlaced() override { mPlaced.clear(); }
    void adjustBorderFlags(BorderRecord& record) override;
    KX::Vector2<float> getPieceSize(int kind) const override;
    KX::Vector2<float> getCellSize() const override;
    KX::Vector2<float> getCellPosition(const BorderRecord& record) const override;
    void placePiece(const KX::Vector2<float>& position, int kind) override;

    // Clears the placed pieces and builds them again from the board.
    void refresh();
    void collectInputCells();
    void draw();

    Match3GameExtension* mGame;
    KX::Sprite* mPieces[kPieceKinds] = {};
    std::vector<PlacedPiece> mPlaced;

private:
    void loadPieces();
};

} // namespace M3
