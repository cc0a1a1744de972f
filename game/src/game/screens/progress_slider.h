// A bar driven by the "progress" marker of a scene: the shown value eases
// towards its target at a fixed speed and picks the marker's time. Dragging
// by the pointer is left to the screens that need a slider.
#pragma once

namespace AE {
class ISceneNode;
}

namespace M3 {

class ProgressSlider {
public:
    ProgressSlider(AE::ISceneNode* scene, bool vertical) : mScene(scene), mVertical(vertical) {}

    void update(float dt);

    AE::ISceneNode* mScene = nullptr;
    float mValue = 0.0f;
    float mTarget = 0.0f;
    // Value units per second.
    float mSpeed = 5.0f;
    bool mVertical = false;
    bool mEnabled = true;
};

} // namespace M3
