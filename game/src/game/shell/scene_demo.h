// The animated scenes the window shows until the game's application states
// exist: the loading screen plays while a job loads the demo scenes on a
// worker thread, then fades out over them.
#pragma once

#include <atomic>

namespace AE {
class ISceneNode;
}

namespace M3 {

class SceneDemo {
public:
    static constexpr float kShowTime = 1.0f;

    // Loads the loading screen, plays its "show" and starts the loading job.
    SceneDemo();
    // Tells the job to stop waiting and waits for it.
    ~SceneDemo();

    SceneDemo(const SceneDemo&) = delete;
    SceneDemo& operator=(const SceneDemo&) = delete;

    // While the job runs: the loading screen alone.
    void updateLoading(float dt);
    void drawLoading();
    // Afterwards: the demo scene, with the loading screen fading out over
    // everything once it has been shown.
    void update(float dt);
    // Inside an open frame: the scene behind the other demos, the loading
    // screen over them.
    void draw();
    void drawOverlay();

    bool isLoaded() const { return mLoaded.load(std::memory_order_acquire); }
    AE::ISceneNode* getLoadingScreen() const { return mLoadingScreen; }
    AE::ISceneNode* getScene() const { return mScene; }

private:
    // Runs on the job's thread.
    void loadScenes();
    void play(AE::ISceneNode* scene, const char* marker);

    AE::ISceneNode* mLoadingScreen = nullptr;
    AE::ISceneNode* mScene = nullptr;
    std::atomic<bool> mLoaded{false};
    // Ends the job's wait early when the demo goes.
    std::atomic<bool> mCancelled{false};
    bool mShownWhileLoading = false;
    bool mStarted = false;
};

} // namespace M3
