// The waits the played-game tests are built on: they run in the game's own
// time, so a machine that draws slowly passes them as a fast one does, and a
// wait that gives up says what the player saw.
#include "played_game_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

class PlayedGameWaits : public PlayedGame {
protected:
    const char* commandLine() const override { return ""; }

    // The first state shown and nothing loading, so that every step
    // advances the game's time.
    ::testing::AssertionResult firstStateShown() {
        return waitUntil([&] {
            const M3::IAppState* current = M3::AppStateManager::checkInstance()->getCurrentState();
            return current && current->isLoaded() && !jobRunning();
        });
    }
};

TEST_F(PlayedGameWaits, ASlowMachineTakesLongerButPassesTheSameWait) {
    ASSERT_TRUE(firstStateShown());
    // Each frame takes 50 ms of wall time, as on a heavily loaded machine:
    // ten frames are a third of a second of the game's time but half a
    // second of wall time, past the wait's budget of 0.4 s.
    int frames = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return ++frames > 10;
        },
        0.4));
    // What the game does not reach in its budget fails, as slowly on a slow
    // machine as on a fast one.
    frames = 0;
    EXPECT_FALSE(waitUntil([&] { return ++frames > 100; }, 1.0));
    EXPECT_LT(frames, 40);
}

TEST_F(PlayedGameWaits, ABurstOfWindowMessagesDoesNotUseUpAWait) {
    ASSERT_TRUE(firstStateShown());
    // A loaded desktop can deliver a hundred window events at once; a pass
    // handling one runs no frame, so it must not count against the game's
    // time the wait allows.
    constexpr int kMessages = 100;
    for (int i = 0; i < kMessages; ++i) {
        mouse(SDL_MOUSEMOTION, 10 + i % 2, 10);
    }
    int steps = 0;
    const ::testing::AssertionResult never = waitUntil([&] { return ++steps > 100000; }, 1.0);
    ASSERT_FALSE(never);
    // Every message had its pass, and the second of frames still ran.
    EXPECT_GE(steps, kMessages + 30);
    EXPECT_NE(std::string(never.message()).find("window messages"), std::string::npos) << never.message();
}

TEST_F(PlayedGameWaits, AWaitThatGivesUpSaysWhatIsOnScreen) {
    ASSERT_TRUE(firstStateShown());
    const std::string state = M3::AppStateManager::checkInstance()->getCurrentState()->getName();
    const ::testing::AssertionResult never = waitUntil([] { return false; }, 0.5);
    ASSERT_FALSE(never);
    const std::string message = never.message();
    EXPECT_NE(message.find("state " + state), std::string::npos) << message;
    EXPECT_NE(message.find("windows:"), std::string::npos) << message;
    const ::testing::AssertionResult noState = waitForState("NoSuchState");
    EXPECT_FALSE(noState);
    EXPECT_NE(std::string(noState.message()).find("waiting for NoSuchState"), std::string::npos) << noState.message();
}

} // namespace
