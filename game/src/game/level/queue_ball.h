// One ball of the queue mode's rolling queue.
#pragma once

#include "vector2.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

struct QueueBall {
    static constexpr int kCrystal = 8;

    // Shared by every ball of the colour; owned by the mode.
    AE::ISceneNode* mScene = nullptr;
    // Top-left corner on the screen.
    KX::Vector2<float> mPosition = KX::Vector2<float>(0.0f, -300.0f);
    // 0 at the start of the path, 1 at its head.
    float mProgress = 0.0f;
    float mRadius = 0.0f;
    int mColour = 1;
    unsigned char mDestroying = 0;
    float mDestroyTime = 0.0f;
};

} // namespace M3
