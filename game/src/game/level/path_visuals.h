// The pictures of a path level under and around the creature: a scene on
// every path cell and the marker that shows where the fall direction turned.
#pragma once

#include "game/core/game_field_token.h"
#include "vector2.h"

#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

class GameField;

class PathVisuals {
public:
    explicit PathVisuals(GameField* field);
    ~PathVisuals();
    PathVisuals(const PathVisuals&) = delete;
    PathVisuals& operator=(const PathVisuals&) = delete;

    // One cell scene for each cell of the path.
    void setCells(const std::vector<TokenCell>& cells);
    // Plays the fall-direction marker `index` (0 right, 1 left, 2 up,
    // 3 down) from its start at the corner of `cell`.
    void showFallDirection(TokenCell cell, int index);
    // The cell scenes on cells the camera shows, and the marker scene.
    void update(float dt);
    void drawCells();
    void drawFallDirection();

    std::vector<TokenCell> mCells;
    std::vector<AE::ISceneNode*> mCellScenes;
    AE::ISceneNode* mFallDirection = nullptr;
    KX::Vector2<float> mFallDirectionPosition;
    GameField* mField;

private:
    bool isCellVisible(TokenCell cell) const;
    void freeCellScenes();
};

} // namespace M3
