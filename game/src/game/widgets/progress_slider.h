// A bar or a draggable slider driven by the "progress" marker of a scene: the
// shown value eases towards its target at a fixed speed and picks the
// marker's time. The scene's child "bk" is the track the pointer drags along.
#pragma once

namespace AE {
class ISceneNode;
}

namespace M3 {

struct AppInputEvent;

class ProgressSlider {
public:
    ProgressSlider(AE::ISceneNode* scene, bool vertical) : mScene(scene), mVertical(vertical) {}

    // Measures the track from the child "bk" (world position and scaled size,
    // less the margins); without a track the last measure stays.
    void layout();
    void update(float dt);
    // 1 while a drag moves the target, else 0.
    int onInput(const AppInputEvent& event);

    AE::ISceneNode* mScene = nullptr;
    float mTrackStart[2] = {0.0f, 0.0f};
    float mTrackEnd[2] = {0.0f, 0.0f};
    // Left, top, right, bottom; set by the owner.
    float mMargins[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mValue = 0.0f;
    float mTarget = 0.0f;
    // Value units per second.
    float mSpeed = 5.0f;
    bool mVertical = false;
    float mTrackLength = 0.0f;
    bool mDragging = false;
    bool mEnabled = true;
};

} // namespace M3
