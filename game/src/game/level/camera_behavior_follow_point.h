// Glides the board camera towards a target point, kept where the playable
// area stays inside an allowed block of cells. Stops when someone else moves
// the camera.
#pragma once

#include "game/core/camera.h"
#include "vector2.h"

namespace M3 {

class GameField;
class Match3GameExtension;

class CameraBehaviorFollowPoint : public ICameraBehavior {
public:
    static constexpr float kGlideFactor = 0.995f;

    CameraBehaviorFollowPoint() = default;
    CameraBehaviorFollowPoint(Match3GameExtension* owner, Camera* camera) : mCamera(camera), mOwner(owner) {}

    void update(float dt) override;
    // Clamps the point into the allowed area (snapped to its cell corner when
    // asked) and starts a glide there.
    void setTarget(const KX::Vector2<float>& point);
    // Puts the camera on the target at once, ending any glide.
    void jumpToTarget();

    // A new behaviour installed on the field's camera, whose viewport shows
    // cells by cells in the middle of the screen; the caller owns it.
    static CameraBehaviorFollowPoint* installCentred(Match3GameExtension* owner, GameField& field, float cells);

    Camera* mCamera = nullptr;
    Match3GameExtension* mOwner = nullptr;
    KX::Vector2<float> mTarget;
    KX::Vector2<float> mLastPosition;
    unsigned char mSnapToCell = 0;
    // -1 in either coordinate: the board's corner (0, 0) or (width, height).
    int mMinCell[2] = {-1, -1};
    int mMaxCell[2] = {-1, -1};
};

// One axis into [lo, hi]; the middle when the range is empty.
float clampToRangeOrMiddle(float value, float lo, float hi);

// One glide step shared by the behaviours: false when the camera was moved
// by someone else (the glide ends).
void glideCamera(Camera& camera, const KX::Vector2<float>& cellSize, const KX::Vector2<float>& target,
                 KX::Vector2<float>& lastPosition, unsigned char& moving, float factor, float dt);

} // namespace M3
