// The device draws a frame only where it differs from the one before. Played
// through the real game with every frame drawn, each frame drawn in part is
// drawn whole again by the device and the two pictures compared pixel for
// pixel: the logo, the name entry and the main menu's windows, a switch to
// full screen and back, the map dragged, and a level played move by move
// (swaps, cascades, the effects of matches and bonuses).
#include "played_game_fixture.h"

#include <gtest/gtest.h>

namespace {

class DamageTracking : public PlayedGame {
protected:
    void SetUp() override {
        KXP::setDamageTracking(true);
        KXP::setDamageCheck(true);
        mStart = KXP::frameStatistics();
        PlayedGame::SetUp();
    }
    void TearDown() override {
        PlayedGame::TearDown();
        KXP::setDamageCheck(false);
    }
    // Every frame is drawn, so that every frame is compared.
    int framesPerDrawing() const override { return 1; }

    // No frame drawn in part differed from the frame drawn whole, and
    // enough were drawn in part for that to say something.
    void expectPartialFramesAsWhole(uint64_t fewest) const {
        const KXP::FrameStatistics now = KXP::frameStatistics();
        EXPECT_EQ(now.mismatchedPresents - mStart.mismatchedPresents, 0u)
            << "frames drawn in part that differ from the whole frame";
        EXPECT_GE(now.checkedPresents - mStart.checkedPresents, fewest)
            << "of " << now.presents - mStart.presents << " presents";
    }

    KXP::FrameStatistics mStart;
};

class DamageTrackingFromStart : public DamageTracking {
protected:
    const char* commandLine() const override { return ""; }
};

TEST_F(DamageTrackingFromStart, TheLogoMenusWindowsAndModeSwitchesDrawAsWholeFrames) {
    ASSERT_TRUE(waitUntil([&] {
        M3::IAppState* state = M3::AppStateManager::checkInstance()->getCurrentState();
        return state && std::string(state->getName()) == "LogoState" && state->isLoaded();
    }));
    passes(60);
    ASSERT_TRUE(waitForState("MainMenuState"));
    open("FirstProfileNameEditWindow");
    type("tester");
    press("FirstProfileNameEditWindow", "btn_ok");
    ASSERT_TRUE(waitUntil([&] { return !shown("FirstProfileNameEditWindow"); }));
    // The new player's settings are the defaults (full screen); the mode
    // switches are made below, each on its own.
    keepWindowMode();
    open("MainMenu");
    press("MainMenu", "btn_options");
    open("OptionsWnd");
    press("OptionsWnd", "btn_ok");
    ASSERT_TRUE(waitUntil([&] { return !shown("OptionsWnd"); }));
    // The pointer over the menu, drawn on the window's picture.
    for (int x = 100; x < 900; x += 40) {
        mouse(SDL_MOUSEMOTION, x, 300 + x / 4);
        pass();
    }
    pushAltEnter();
    ASSERT_TRUE(waitForMode(true)) << "Alt+Enter gave no full screen";
    passes(30);
    pushAltEnter();
    ASSERT_TRUE(waitForMode(false)) << "Alt+Enter gave no window";
    passes(30);
    // The pointer over the menu gives frames drawn in part; so do the logo's
    // fades, drawn over the logo kept from the frame before.
    expectPartialFramesAsWhole(20);
    EXPECT_GE(KXP::frameStatistics().underVeilPresents - mStart.underVeilPresents, 10u);
}

class DamageTrackingMap : public DamageTracking {
protected:
    const char* commandLine() const override { return "StartMapState"; }
};

TEST_F(DamageTrackingMap, TheMapDraggedDrawsAsWholeFrames) {
    reachMapWithLessonsSeen();
    if (HasFatalFailure()) {
        return;
    }
    // A drag down and back up scrolls the map one way and the other.
    for (int direction : {1, -1}) {
        int y = direction > 0 ? 200 : 600;
        mouse(SDL_MOUSEMOTION, 500, y);
        passes(3);
        mouse(SDL_MOUSEBUTTONDOWN, 500, y);
        passes(3);
        for (int i = 0; i < 40; ++i) {
            y += direction * 10;
            mouse(SDL_MOUSEMOTION, 500, y);
            pass();
        }
        mouse(SDL_MOUSEBUTTONUP, 500, y);
        passes(30);
    }
    expectPartialFramesAsWhole(10);
}

class DamageTrackingLevel : public DamageTracking {
protected:
    const char* commandLine() const override { return "StartGameState"; }
};

TEST_F(DamageTrackingLevel, MovesCascadesAndTheirEffectsDrawAsWholeFrames) {
    finishLessons();
    playInPlaceOfTheStartupLevel("level_1_6_lvl");
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_GE(playBiggestMoves(6), 3);
    // Full screen scales the picture to the window: the damage is mapped through the scaling.
    pushAltEnter();
    ASSERT_TRUE(waitForMode(true)) << "Alt+Enter gave no full screen";
    EXPECT_GE(playBiggestMoves(3), 1);
    pushAltEnter();
    ASSERT_TRUE(waitForMode(false)) << "Alt+Enter gave no window";
    expectPartialFramesAsWhole(100);
}

} // namespace
