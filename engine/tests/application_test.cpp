#include "application.h"
#include "engine_notification_dispatcher.h"
#include "log_system.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

namespace {

struct CountingApp : Application {
    int updates = 0;
    int renders = 0;
    int releases = 0;
    void update() override { ++updates; }
    void render() override { ++renders; }
    void release() override {
        ++releases;
        EXPECT_NE(KX::TimerManager::instance(), nullptr) << "the game releases before the engine goes";
    }
};

struct EventLog : KX::NotificationListenerInterface {
    std::vector<int> codes;
    void notify(const KX::EngineEvent* event) override { codes.push_back(event->code); }
};

// Engine lines in start-up order; services that exist log theirs.
const char* const kStartupOrder[] = {
    "Init EngineAllocators ...", "Init LexBindedFunctionManager...", "Init JobManager...",
    "Init TimerManager...",      "Init FileSystem...",                "Init TextManager...",
    "Init ConfigManager...",     "Init RenderSystem...",              "Init SoundManager...",
    "Init ParticleSystem...",    "Init InputManager...",              "Init SpriteManager...",
    "Init TextureManager...",    "Init UIManager...",                 "Init UIFontManager...",
    "Init VideoSurfaceStreame...", "Init VideoPlayer...",
};

TEST(Application, StartsServicesInOrderAndStopsThemAll) {
    auto lines = std::make_shared<KXTest::CapturedLines>();
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    CountingApp* app = new CountingApp;

    int previous = -1;
    int found = 0;
    for (const char* line : kStartupOrder) {
        int at = lines->indexOf(line);
        if (at >= 0) {
            EXPECT_GT(at, previous) << line << " out of order";
            previous = at;
            ++found;
        }
    }
    EXPECT_GE(found, 1);
    EXPECT_TRUE(lines->contains("Init TimerManager..."));
    EXPECT_TRUE(app->isInitialised());
    EXPECT_TRUE(app->isActive());
    EXPECT_NE(KX::LogSystem::instance(), nullptr);
    EXPECT_NE(KX::EngineNotificationDispatcher::instance(), nullptr);

    app->shutdownEngine();
    EXPECT_EQ(app->releases, 1);
    EXPECT_FALSE(app->isInitialised());
    EXPECT_EQ(KX::TimerManager::instance(), nullptr);
    EXPECT_EQ(KX::LogSystem::instance(), nullptr);
    EXPECT_EQ(KX::EngineNotificationDispatcher::instance(), nullptr);
    delete app;
}

TEST(Application, SuspendAndResumeSendOneEventPerChange) {
    CountingApp app;
    EventLog events;
    KX::EngineNotificationDispatcher::checkInstance()->subscribe(&events);
    app.resume();  // already active after start-up
    app.suspend();
    app.suspend();
    app.resume();
    app.resume();
    EXPECT_EQ(events.codes, (std::vector<int>{3, 2}));
    KX::EngineNotificationDispatcher::checkInstance()->unsubscribe(&events);
    app.shutdownEngine();
}

TEST(Application, InactiveFramesDoNothing) {
    KXTest::TestClockScope clock;
    CountingApp app;
    app.idle();
    app.draw();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 1);
    app.suspend();
    app.idle();
    app.draw();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.renders, 1);
    app.shutdownEngine();
}

TEST(Application, LoadingFrameRate) {
    EXPECT_EQ(Application::loadingFrameRateText(0.5f), "FPS 10.000000");
    EXPECT_EQ(Application::loadingFrameRateText(0.05f), "FPS 20.000000");
    EXPECT_EQ(Application::loadingFrameRateText(0.0f), "FPS 0.000000") << "no infinite rate";
}

} // namespace
