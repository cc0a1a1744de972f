#include "game/shell/scene_demo.h"

#include "function.h"
#include "job_manager.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"

#include <chrono>
#include <thread>

namespace M3 {

SceneDemo::SceneDemo() {
    mLoadingScreen = AE::loadScene("loading_screen_xml");
    play(mLoadingScreen, "init");
    play(mLoadingScreen, "show");
    KX::JobManager* jobs = KX::JobManager::instance();
    if (jobs == nullptr) {
        mCancelled.store(true, std::memory_order_release);
        loadScenes();
        return;
    }
    KX::Job* job = jobs->addJob(new KX::Function<SceneDemo>(this, &SceneDemo::loadScenes));
    if (job->start() != 0) {
        // No thread: the job ended as failed; the scenes load here instead.
        mCancelled.store(true, std::memory_order_release);
        loadScenes();
    }
}

SceneDemo::~SceneDemo() {
    // The job manager deletes finished jobs on its own, so the job itself is
    // not kept: the loaded flag says when the worker is done with this demo.
    mCancelled.store(true, std::memory_order_release);
    while (!isLoaded()) {
        std::this_thread::yield();
    }
    delete mScene;
    delete mLoadingScreen;
}

void SceneDemo::loadScenes() {
    const auto start = std::chrono::steady_clock::now();
    mScene = AE::loadScene("scene_demo_xml");
    // The load lasts as long as the loading screen's "show", as a real one
    // would. It never waits for the main thread: the engine joins jobs
    // before it releases the game.
    const auto showTime = std::chrono::duration<float>(kShowTime);
    while (std::chrono::steady_clock::now() - start < showTime && !mCancelled.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mLoaded.store(true, std::memory_order_release);
}

void SceneDemo::play(AE::ISceneNode* scene, const char* marker) {
    if (scene == nullptr) {
        return;
    }
    if (AE::Marker* found = scene->findMarker(marker)) {
        found->play(true);
    }
}

void SceneDemo::updateLoading(float dt) {
    if (mLoadingScreen != nullptr) {
        mLoadingScreen->update(dt);
    }
}

void SceneDemo::drawLoading() {
    AE::renderScene(mLoadingScreen);
    mShownWhileLoading = true;
}

void SceneDemo::update(float dt) {
    if (!isLoaded()) {
        return;
    }
    if (!mStarted) {
        mStarted = true;
        play(mScene, "init");
        play(mScene, "play");
        if (mShownWhileLoading) {
            play(mLoadingScreen, "hide");
        }
    }
    if (mShownWhileLoading) {
        if (mScene != nullptr) {
            mScene->update(dt);
        }
        if (mLoadingScreen != nullptr) {
            mLoadingScreen->update(dt);
        }
    }
}

void SceneDemo::draw() {
    // The demo scenes fill the screen; they are shown only in a run that
    // went through the loading screen, not behind the other demos' checks.
    if (!isLoaded() || !mShownWhileLoading) {
        return;
    }
    AE::renderScene(mScene);
}

void SceneDemo::drawOverlay() {
    if (mShownWhileLoading) {
        AE::renderScene(mLoadingScreen);
    }
}

} // namespace M3
