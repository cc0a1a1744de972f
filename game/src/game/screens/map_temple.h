// A temple of the map: the building that shows whether the player has the
// upgrade it stands for, with its unlock animation.
#pragma once

namespace AE {
class ISceneNode;
}

namespace M3 {

class MapTemple {
public:
    // The unlock animation's length before the idle loop takes over.
    static constexpr float kUnlockDuration = 2.5f;

    MapTemple() = default;
    explicit MapTemple(AE::ISceneNode* node) : mNode(node) {}

    // Plays the locked or the unlocked idle loop.
    void showState();
    void unlock(bool immediate);
    void update(float dt);

    AE::ISceneNode* getNode() const { return mNode; }
    bool isLocked() const { return mLocked; }
    bool isAnimating() const { return mAnimating; }

private:
    AE::ISceneNode* mNode = nullptr; // not owned: a node of the map scene
    bool mLocked = true;
    bool mAnimating = false;
    float mDuration = 1.0f;
    float mElapsed = 0.0f;
};

} // namespace M3
