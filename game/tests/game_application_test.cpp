#include "game/shell/game_application.h"
#include "log_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(GameApplication, StartsTheEngineAndAnnouncesItself) {
    auto lines = std::make_shared<KXTest::CapturedLines>();
    KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
    GameApplication* game = new GameApplication;
    EXPECT_EQ(GameApplication::instance(), game);
    EXPECT_GT(lines->indexOf("Application started"), lines->indexOf("Init TimerManager..."));
    EXPECT_EQ(L"Glintmoor", game->getTitle());
    game->shutdownEngine();
    delete game;
    EXPECT_EQ(GameApplication::instance(), nullptr);
}

} // namespace
