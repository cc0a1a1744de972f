// Keeps the edge of the token mass that faces against gravity at the
// matching edge of the playable area: as a stack shrinks, the camera
// follows it.
#pragma once

#include "game/core/camera.h"
#include "vector2.h"

namespace M3 {

class Match3GameBase;

// The world rectangle of the occupied cells.
struct OccupiedCellBounds {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class CameraBehaviorFollowBounds : public ICameraBehavior {
public:
    static constexpr float kGlideFactor = 0.99f;

    CameraBehaviorFollowBounds(Match3GameBase* board, Camera* camera) : mCamera(camera), mBoard(board) {}

    void update(float dt) override;
    // The cells holding a token; all zero on an empty board.
    OccupiedCellBounds occupiedBounds() const;
    void computeTarget();

    Camera* mCamera;
    Match3GameBase* mBoard;
    KX::Vector2<float> mTarget;
    KX::Vector2<float> mLastPosition;
};

} // namespace M3
