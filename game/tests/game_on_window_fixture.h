// The game over the built content on a hidden 1024 by 768 window, its device
// started, a hand-stepped clock and the log captured; tests call init()
// themselves, some after choosing a command line. Skips without a display.
#pragma once

#include "drawing_game_window.h"

#include "job_manager.h"
#include "log_system.h"
#include "test_support.h"

#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace GameTest {

class GameOnWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(lines));
        mWindow = std::make_unique<DrawingGameWindow>(L"GameOnWindowTest", L"game");
        game = mWindow->game;
        game->startDevice();
    }
    void TearDown() override {
        if (!game) {
            return;
        }
        // A state still loading on a job would outlive the game.
        KX::JobManager::checkInstance()->stopAll();
        game->release();
        mWindow->close();
        game = nullptr;
    }

    KXTest::TestClockScope clock;
    KXTest::UserDataScope data;
    std::shared_ptr<KXTest::CapturedLines> lines = std::make_shared<KXTest::CapturedLines>();
    GameApplication* game = nullptr;

private:
    std::unique_ptr<DrawingGameWindow> mWindow;
};

} // namespace GameTest
