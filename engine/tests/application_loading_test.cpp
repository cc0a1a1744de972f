/*
 * Checks how Application runs frames while a job from the JobManager singleton is still running.
 * Until the finished job is reaped, idle and draw call the loading hooks instead of update and
 * render. shutdownEngine lets a running job end before the game's release runs. Loader spins on an
 * atomic flag so each test decides when its job ends. LoadingApp counts each hook and records
 * whether the job had finished by release.
 */
#include "application.h"
#include "function.h"
#include "job_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct LoadingApp : Application {
    int updates = 0;
    int renders = 0;
    int loadingUpdates = 0;
    int loadingRenders = 0;
    // Atomic because the loader sets it on the job thread while the test polls it on its own
    // thread.
    std::atomic<bool> jobDone{false};
    bool jobDoneAtRelease = false;
    void update() override { ++updates; }
    void render() override { ++renders; }
    void updateLoading() override { ++loadingUpdates; }
    void renderLoading() override {
        ++loadingRenders;
        Application::renderLoading();
    }
    // Samples the job flag at release; the shutdown test expects true, so release has to come
    // after the job has ended.
    void release() override { jobDoneAtRelease = jobDone.load(); }
};

// A job body the test lets finish when it chooses.
struct Loader {
    std::atomic<bool> go{false};
    LoadingApp* app = nullptr;
    void load() {
        while (!go.load()) {
            std::this_thread::yield();
        }
        app->jobDone = true;
    }
};

TEST(ApplicationLoading, RunningJobsReplaceTheGameFrameUntilTheyAreReaped) {
    LoadingApp app;
    Loader loader;
    loader.app = &app;
    KX::JobManager* jobs = KX::JobManager::checkInstance();
    jobs->addJob(new KX::Function<Loader>(&loader, &Loader::load))->start();

    app.idle();
    app.draw();
    EXPECT_EQ(app.loadingUpdates, 1);
    EXPECT_EQ(app.loadingRenders, 1);
    EXPECT_EQ(app.updates, 0);
    EXPECT_EQ(app.renders, 0);

    loader.go = true;
    while (!app.jobDone.load()) {
        std::this_thread::yield();
    }
    // The job is gone only once the manager's list is empty, and idle is what removes finished
    // jobs, so it is called until then; each of those calls may also run a game update, hence the
    // at-least check below.
    while (!jobs->jobs().empty()) {
        app.idle();  // reaps the finished job once its flags are down
    }
    app.draw();
    EXPECT_GE(app.updates, 1);
    EXPECT_EQ(app.renders, 1);
    app.shutdownEngine();
}

TEST(ApplicationLoading, ShutDownWaitsForARunningJobBeforeTheGameReleases) {
    LoadingApp app;
    Loader loader;
    loader.app = &app;
    KX::JobManager::checkInstance()->addJob(new KX::Function<Loader>(&loader, &Loader::load))->start();
    // Opens the gate from another thread, so the job can end while shutdownEngine is running
    // rather than before the call.
    std::thread opener([&] { loader.go = true; });
    app.shutdownEngine();
    opener.join();
    EXPECT_TRUE(app.jobDoneAtRelease);
}

} // namespace
