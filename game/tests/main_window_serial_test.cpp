/*
 * Checks how the game's main window is sized, placed and driven. The geometry tests call
 * computeWindowGeometryFor on plain inputs and trace its numbers. The window tests make the real
 * window as the game does, feed it SDL events and Win32 messages, and run runMainLoopPass until
 * these are handled. The state behind mainWindowState() is shared by every test, so it is reset
 * before the window is made and again after teardown. Set-up order matters: the log sink comes
 * before the game, the window before the device and init, and three passes and a clear leave each
 * test only its own events and lines.
 */
#include "engine_notification_dispatcher.h"
#include "file_system.h"
#include "game/app/game_application.h"
#include "game/shell/tolvaro_profile_system.h"
#include "job_manager.h"
#include "kx_files.h"
#include "kx_platform.h"
#include "screen_fit.h"
#include "system/win32/main_window.h"
#include "sdl_events.h"
#include "string_helpers.h"
#include "test_support.h"
#include "ui/text_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <filesystem>

namespace {

// A fixed frame: no sizing border and no maximize box.
const DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Every case shares a 4-pixel frame, a 23-pixel caption and 1.33 as the least aspect fit type 1
// keeps; only size, fit type and work area vary.
WindowGeometryInput windowed(int width, int height, int fitType, RECT workArea) {
    WindowGeometryInput input;
    input.width = width;
    input.height = height;
    input.fitType = fitType;
    input.minimalAspect = 1.33f;
    input.frame = 4;
    input.caption = 23;
    input.workArea = workArea;
    input.windowedStyle = kWindowedStyle;
    return input;
}

TEST(WindowGeometry, AFittingResolutionIsKeptAndCentredInTheWorkArea) {
    WindowGeometry g = computeWindowGeometryFor(windowed(1024, 768, 0, RECT{0, 0, 1280, 1024}));
    EXPECT_EQ(g.clientSize.x, 1024);
    EXPECT_EQ(g.clientSize.y, 768);
    // The client is centred in the work area: x = 640 - 512 = 128, and y = 512 - 384 - 11 = 117,
    // the 23-pixel caption halved to 11.
    EXPECT_EQ(g.position.x, 640 - 512);
    EXPECT_EQ(g.position.y, 512 - 11 - 384) << "the caption shifts it up by half";
    // The frame is added on both sides, 2 × 4; the height also takes the caption: 768 + 8 + 23 =
    // 799.
    EXPECT_EQ(g.windowSize.x, 1024 + 8);
    EXPECT_EQ(g.windowSize.y, 768 + 8 + 23);

    // Only the work area's origin differs, and the position moves by exactly that.
    WindowGeometry offset = computeWindowGeometryFor(windowed(1024, 768, 0, RECT{100, 50, 1380, 1074}));
    EXPECT_EQ(offset.position.x, g.position.x + 100);
    EXPECT_EQ(offset.position.y, g.position.y + 50);
}

TEST(WindowGeometry, ALargerResolutionShrinksByFitType) {
    struct Case {
        int fitType;
        RECT work;
        int w, h;
    };
    // Room in a work area is its size less 8 across and 31 down for frame and caption. Wide 1024 ×
    // 600 leaves 1016 × 569, and 569 at the asked 1366 / 768 ≈ 1.779 is 1012 wide. Tall 800 × 1000
    // leaves 792 wide: type 0 keeps 1.779, giving 792 / 1.779 ≈ 445 high, while type 1 may go down
    // to 1.33, giving 792 / 1.33 ≈ 595.
    const Case cases[] = {
        // Wide work area: the configured aspect bounds the width.
        {1, RECT{0, 0, 1024, 600}, 1012, 569},
        // Tall work area: type 1 keeps at least the minimal aspect, type 0 the configured one.
        {1, RECT{0, 0, 800, 1000}, 792, 595},
        {0, RECT{0, 0, 800, 1000}, 792, 445},
    };
    for (const Case& c : cases) {
        WindowGeometry g = computeWindowGeometryFor(windowed(1366, 768, c.fitType, c.work));
        EXPECT_EQ(g.clientSize.x, c.w) << c.fitType;
        EXPECT_EQ(g.clientSize.y, c.h) << c.fitType;
        float aspect = float(g.clientSize.x) / float(g.clientSize.y);
        EXPECT_LE(aspect, 1366.0f / 768.0f + 0.01f);
        if (c.fitType == 1) {
            EXPECT_GE(aspect, 1.33f);
        }
    }
}

TEST(WindowGeometry, ZeroResolutionOrTinyWorkAreaStaysFinite) {
    // A zero resolution falls back to 640 × 480.
    WindowGeometry zero = computeWindowGeometryFor(windowed(0, 0, 1, RECT{0, 0, 1280, 1024}));
    EXPECT_EQ(zero.clientSize.x, 640);
    EXPECT_EQ(zero.clientSize.y, 480);
    for (int fitType : {0, 1}) {
        // A 5 × 5 area is smaller than frame and caption alone, yet the client size neither goes
        // negative nor wider than 1.
        WindowGeometry tiny = computeWindowGeometryFor(windowed(1024, 768, fitType, RECT{0, 0, 5, 5}));
        EXPECT_GE(tiny.clientSize.x, 0);
        EXPECT_GE(tiny.clientSize.y, 0);
        EXPECT_LE(tiny.clientSize.x, 1);
    }
    WindowGeometry none = computeWindowGeometryFor(windowed(1024, 768, 1, RECT{0, 0, 0, 0}));
    EXPECT_LE(none.clientSize.x, 1);
}

TEST(WindowGeometry, FullScreenCoversTheDesktop) {
    // The work area here is smaller than the desktop, so the result shows that full screen takes
    // the desktop's size at the origin, with no frame added to the window size.
    WindowGeometryInput input = windowed(1024, 768, 0, RECT{0, 0, 1280, 1000});
    input.fullscreen = true;
    input.desktopWidth = 1280;
    input.desktopHeight = 1024;
    WindowGeometry g = computeWindowGeometryFor(input);
    EXPECT_EQ(g.position.x, 0);
    EXPECT_EQ(g.position.y, 0);
    EXPECT_EQ(g.clientSize.x, 1280);
    EXPECT_EQ(g.clientSize.y, 1024);
    EXPECT_EQ(g.windowSize.x, 1280);
}

// Records each engine event's code in the order the dispatcher sends them.
struct EventLog : KX::NotificationListenerInterface {
    std::vector<int> codes;
    void notify(const KX::EngineEvent* event) override { codes.push_back(event->code); }
};

// The game's window as WinMain makes it, driven by real SDL events.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display no window can be made: the test is skipped, mGame stays null and
        // TearDown does nothing.
        if (!KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        // The state is shared by every test, so a fresh one is set before anything reads it.
        mainWindowState() = MainWindowState();
        // The window's wake-up socket goes into a folder of this test's own.
        setenv("XDG_RUNTIME_DIR", mRuntime.path().c_str(), 1);
        // Attached before the game exists, so what making the window logs is captured too; the
        // sink writes into mLines, which the fixture also holds.
        KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(mLines));
        mGame = new GameApplication;
        // The game is recorded in the shared state before its window is made, and counts as not
        // initialised until set-up ends.
        mainWindowState().application = mGame;
        mGame->setInitialised(false);
        createMainWindow();
        // Kept apart because the lines are cleared at the end of set-up.
        mCreationLines = mLines->lines();
        mGame->startDevice();
        mGame->init();
        // The first start's profile asks for full screen; these tests start windowed.
        M3::TolvaroProfileSystem::checkInstance()->mCurrentSettings.mFullscreen = false;
        M3::TolvaroProfileSystem::checkInstance()->applySettings();
        mGame->setInitialised(true);
        KX::EngineNotificationDispatcher::checkInstance()->subscribe(&mEvents);
        // Three passes run before the clear, so each test sees only the events and lines it
        // causes.
        passes(3);
        mEvents.codes.clear();
        mLines->clear();
    }
    void TearDown() override {
        if (!mGame) {
            return;
        }
        // Unsubscribed first, since mEvents is destroyed with the fixture.
        KX::EngineNotificationDispatcher::checkInstance()->unsubscribe(&mEvents);
        // Tests that closed the window set this to null, so a destroyed window is not destroyed
        // twice.
        if (HWND window = mGame->getWindow()->window) {
            DestroyWindow(window);
        }
        // Drain what the destruction queued; the loop may have ended already.
        for (int i = 0; i < 50 && runMainLoopPass(); ++i) {
        }
        // Jobs are stopped before the game releases and shuts down its engine, so none runs during
        // that.
        KX::JobManager::checkInstance()->stopAll();
        mGame->release();
        mGame->shutdownEngine();
        delete mGame;
        mainWindowState() = MainWindowState();
    }

    HWND window() const { return mGame->getWindow()->window; }
    // The test display is large enough for the configured resolution.
    static KX::ScreenFitSettings configured() { return KX::currentScreenFitSettings(); }
    Uint32 windowId() const { return SDL_GetWindowID(KXP::sdlWindow(window())); }

    // Return values are ignored: a pass after the loop has ended still counts.
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            runMainLoopPass();
        }
    }
    // Runs passes until the message queue is drained and one idle pass ran.
    void settle() {
        MSG msg;
        // PM_NOREMOVE only looks; at most 50 passes run while a message waits, then one more as
        // the idle pass.
        for (int i = 0; i < 50 && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i) {
            runMainLoopPass();
        }
        runMainLoopPass();
    }
    void pushWindowEvent(Uint8 which) {
        // Zero-filled so fields not set below carry nothing stray; the id addresses the event to
        // this window.
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId();
        event.window.event = which;
        SDL_PushEvent(&event);
    }
    void pushAltEnter() { KXTest::pushAltEnter(windowId()); }

    KXTest::TempDir mRuntime;
    std::vector<std::string> mCreationLines;  // what making the window logged
    std::shared_ptr<KXTest::CapturedLines> mLines = std::make_shared<KXTest::CapturedLines>();
    GameApplication* mGame = nullptr;
    EventLog mEvents;
};

TEST_F(MainWindowTest, OpensCentredAtTheConfiguredClientSize) {
    AppWindow* record = mGame->getWindow();
    // The window record, SDL and the configured settings must agree on the client size.
    EXPECT_EQ(record->clientWidth, configured().width);
    EXPECT_EQ(record->clientHeight, configured().height);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(KXP::sdlWindow(window()), &w, &h);
    EXPECT_EQ(w, configured().width);
    EXPECT_EQ(h, configured().height);
    IntPair position;
    // Only the position is asked for; the null pointers skip the sizes.
    computeWindowGeometry(&position, nullptr, nullptr);
    RECT outer = {};
    GetWindowRect(window(), &outer);
    // A window manager puts the frame it draws where the window was asked to
    // go, so the window itself lands inside that frame's borders; without
    // one the place is exact.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // SDL_GetWindowBordersSize returns 0 when it knows the borders; a non-zero top or left then
    // sets the allowed error.
    const bool framed =
        SDL_GetWindowBordersSize(KXP::sdlWindow(window()), &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0);
    EXPECT_NEAR(outer.left, position.x, framed ? left : 0);
    EXPECT_NEAR(outer.top, position.y, framed ? top : 0);
    EXPECT_TRUE(mGame->isActive());
}

TEST_F(MainWindowTest, MakingTheWindowRemembersTheDesktopItWasMadeOn) {
    // Creation logged at least one windowed reset, kept from before set-up cleared the lines.
    EXPECT_GE(std::count(mCreationLines.begin(), mCreationLines.end(), "resetWindow, window"), 1);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(mainWindowState().desktopSize.x, GetDeviceCaps(screen, HORZRES));
    EXPECT_EQ(mainWindowState().desktopSize.y, GetDeviceCaps(screen, VERTRES));
    // An activation on the same desktop places nothing again.
    SendMessageW(window(), WM_ACTIVATE, 1, 0);
    const std::vector<std::string> lines = mLines->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "resolution changed!!!! "), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "resetWindow, window"), 0);
}

TEST_F(MainWindowTest, NeverSmallerThanTheMinimumTrackingSize) {
    // A 100 × 100 request is held to the 640 × 480 minimum the window reports through
    // WM_GETMINMAXINFO.
    MoveWindow(window(), 0, 0, 100, 100, TRUE);
    RECT outer = {};
    GetWindowRect(window(), &outer);
    EXPECT_GE(outer.right - outer.left, 640);
    EXPECT_GE(outer.bottom - outer.top, 480);

    AppWindow* record = mGame->getWindow();
    int before = record->clientWidth;
    SendMessageW(window(), WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    // MAKELPARAM(800, 0) is width 800 and height 0, so the restore still carries a zero size.
    SendMessageW(window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 0));
    EXPECT_EQ(record->clientWidth, before) << "a zero size leaves the render target alone";
}

TEST_F(MainWindowTest, LosingFocusSuspendsAndRegainingItResumes) {
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    settle();
    EXPECT_FALSE(mGame->isActive());
    // The code list starts empty because set-up cleared it, so one suspend must be the only event.
    EXPECT_EQ(mEvents.codes, (std::vector<int>{KX::kEngineEventSuspend}));
    EXPECT_EQ(mainWindowState().activationBits, 0);

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    settle();
    EXPECT_TRUE(mGame->isActive());
    EXPECT_EQ(mEvents.codes, (std::vector<int>{KX::kEngineEventSuspend, KX::kEngineEventResume}));
    // Regaining focus sets the bits to 14 as expected; losing it cleared them all.
    EXPECT_EQ(mainWindowState().activationBits, 14);
}

TEST_F(MainWindowTest, AltEnterTogglesFullScreenOnTheNextPass) {
    const int desktopW = GetSystemMetrics(SM_CXSCREEN);
    const int desktopH = GetSystemMetrics(SM_CYSCREEN);
    AppWindow* record = mGame->getWindow();

    // The switch happens during settle, on a pass, not when the keys are pushed.
    pushAltEnter();
    settle();
    EXPECT_TRUE(mainWindowState().fullscreenFlag);
    EXPECT_TRUE(mLines->contains("resetWindow, fullscreen"));
    // Full screen takes the desktop's size from the system metrics as the client size.
    EXPECT_EQ(record->clientWidth, desktopW);
    EXPECT_EQ(record->clientHeight, desktopH);
    EXPECT_TRUE(SDL_GetWindowFlags(KXP::sdlWindow(window())) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "no screen saver over a full-screen game";
    EXPECT_EQ(SendMessageW(window(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);

    mLines->clear();
    // The second Alt+Enter returns to the configured size, logged as the new render target size.
    pushAltEnter();
    settle();
    EXPECT_FALSE(mainWindowState().fullscreenFlag);
    EXPECT_TRUE(mLines->contains("resetWindow, window"));
    EXPECT_TRUE(mLines->contains(KX::formatString("Render target size: (%i, %i)", configured().width, configured().height)));
    EXPECT_EQ(record->clientWidth, configured().width);
    EXPECT_FALSE(SDL_GetWindowFlags(KXP::sdlWindow(window())) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "a window leaves the screen saver alone";
}

TEST_F(MainWindowTest, OnlyTheReturnKeyCommandTogglesAndTwiceCancelsOut) {
    // Return as the system-menu key twice before a pass: no switch at all.
    SendMessageW(window(), WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    SendMessageW(window(), WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    settle();
    EXPECT_FALSE(mainWindowState().fullscreenFlag);
    EXPECT_FALSE(mLines->contains("resetWindow, window"));

    // A mouse-made command whose packed cursor position happens to be 13.
    const WPARAM kMove = 0xF010;
    // 0xF010 is SC_MOVE and 13 equals VK_RETURN; only SC_KEYMENU together with VK_RETURN toggles,
    // so neither this nor the menu key 'F' switches.
    SendMessageW(window(), WM_SYSCOMMAND, kMove, 13);
    SendMessageW(window(), WM_SYSCOMMAND, SC_KEYMENU, 'F');
    EXPECT_FALSE(mainWindowState().fullscreenFlag);
}

TEST_F(MainWindowTest, RefusesSuspendQueriesThatAllowUserInteraction) {
    // For PBT_APMQUERYSUSPEND, bit 0 of lParam set means the system may involve the user; then the
    // game denies, and with it clear it agrees with TRUE.
    EXPECT_EQ(SendMessageW(window(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 1), LRESULT(BROADCAST_QUERY_DENY));
    EXPECT_EQ(SendMessageW(window(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), LRESULT(TRUE));
    EXPECT_TRUE(mLines->contains("WM_POWERBROADCAST lParam"));

    MINMAXINFO info = {};
    SendMessageW(window(), WM_GETMINMAXINFO, 0, LPARAM(&info));
    // The minimum is a fixed 640 × 480, the maximum width the configured client width plus 8.
    EXPECT_EQ(info.ptMinTrackSize.x, 640);
    EXPECT_EQ(info.ptMinTrackSize.y, 480);
    EXPECT_EQ(info.ptMaxTrackSize.x, configured().width + 8);
}

TEST_F(MainWindowTest, TheSystemCursorHidesOverTheClientAreaWhenTheGameDrawsItsOwn) {
    // Sent straight to the procedure: other test windows on the shared display
    // may hold the pointer and the focus, so real motion events are not ours.
    HWND window = mGame->getWindow()->window;
    // resume() makes the game active even when another window on the shared display took the
    // focus.
    mGame->resume();
    mGame->getWindow()->hideSystemCursor = 1;
    // HTCLIENT in the low word means the pointer is over the client area; HTCAPTION puts it on the
    // title bar.
    SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "outside the client area the arrow stays";
    SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    mGame->getWindow()->hideSystemCursor = 0;
    // Back over the client with hiding turned off, the arrow shows again.
    SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(MainWindowTest, ClosingTheWindowSavesTheProfilesAndAltEnterTheirSetting) {
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    std::string folder;
    KX::FileSystem::checkInstance()->getUserDataFolder(folder);
    const std::string settingsFile = folder + M3::TolvaroProfileSystem::profileFileName(profiles->mCurrentProfileID, "settings");
    // Removed first, so its existence after the close proves the close wrote it.
    std::filesystem::remove(settingsFile);
    profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 77;

    // The return-key command flips the full-screen setting at once, before any pass; the second
    // flip restores it, so the saved value is windowed.
    SendMessageW(window(), WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    EXPECT_TRUE(profiles->mCurrentSettings.mFullscreen);
    SendMessageW(window(), WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
    EXPECT_FALSE(profiles->mCurrentSettings.mFullscreen);
    profiles->mCurrentSettings.mMusicVolume = 0.4f;

    DestroyWindow(window());
    // Cleared by hand, or TearDown would destroy the window again.
    mGame->getWindow()->window = nullptr;
    ASSERT_TRUE(std::filesystem::exists(settingsFile));
    testing::internal::CaptureStdout();
    // The values are changed in memory, so the reload can only bring 0.4 and 77 back from what the
    // close wrote.
    profiles->mCurrentSettings.mMusicVolume = 1.0f;
    profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount = 0;
    EXPECT_TRUE(profiles->loadSettings(profiles->mCurrentProfileID));
    EXPECT_TRUE(profiles->loadProfilesList());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(profiles->mCurrentSettings.mMusicVolume, 0.4f);
    EXPECT_EQ(profiles->getCurrentProfile()->mGamePlayParams.mCrystalsCount, 77);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    bool running = true;
    // At most 20 passes; the loop ends once runMainLoopPass returns false.
    for (int i = 0; i < 20 && running; ++i) {
        running = runMainLoopPass();
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(mGame->isInitialised());
    // The window is gone with the close: the game names it no longer, so a
    // frame or input after it finds no window instead of freed memory.
    ASSERT_EQ(mGame->getWindow()->window, nullptr);
    EXPECT_EQ(mGame->getWindow()->deviceContext, nullptr);
    EXPECT_EQ(windowId(), 0u);
}

// A close meant for another window (one gone since, or SDL's own) leaves the
// game running; only its own window's close ends it.
TEST_F(MainWindowTest, OnlyTheCloseOfItsOwnWindowEndsTheLoop) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    // An id other than this window's, so the close is not addressed to the game.
    event.window.windowID = windowId() + 1000;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    bool running = true;
    for (int i = 0; i < 20 && running; ++i) {
        running = runMainLoopPass();
    }
    EXPECT_TRUE(running) << "a close of another window ended the game";
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(mGame->isInitialised());

    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    for (int i = 0; i < 20 && running; ++i) {
        running = runMainLoopPass();
    }
    EXPECT_FALSE(running);
    // Cleared by hand, or TearDown would destroy the window again.
    mGame->getWindow()->window = nullptr;  // destroyed with the close
}


// Closing the window while saves fail: the game tries once more; what still
// cannot be written is named to the player in a message box before the game
// ends, never lost without a word. A save that works again by then keeps
// everything and says nothing.
class ClosingWhileSavesFail : public MainWindowTest {
protected:
    void TearDown() override {
        // Faults and the automatic answer are cleared before the base teardown, so it runs without
        // failing writes or answered boxes.
        KXP::clearFileFaults();
        unsetenv("GLINTMOOR_FATAL");
        MainWindowTest::TearDown();
    }
    // Closes the window as the player does, and returns what message boxes
    // said (the automatic answer writes each box to the error stream).
    std::string closeAndReadBoxes() {
        // Set only for the close; stdout is captured too and thrown away.
        setenv("GLINTMOOR_FATAL", "ok", 1);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        bool running = true;
        for (int i = 0; i < 20 && running; ++i) {
            running = runMainLoopPass();
        }
        testing::internal::GetCapturedStdout();
        const std::string boxes = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(running);
        mGame->getWindow()->window = nullptr;  // destroyed with the close
        return boxes;
    }
    std::string settingsFile() const {
        M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
        std::string folder;
        KX::FileSystem::checkInstance()->getUserDataFolder(folder);
        return folder + M3::TolvaroProfileSystem::profileFileName(profiles->mCurrentProfileID, "settings");
    }
};

TEST_F(ClosingWhileSavesFail, TheFilesNotSavedAreNamedInABoxBeforeTheGameEnds) {
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    const std::string file = settingsFile();
    // Writes covered by the fault fail with ENOSPC, no space left, through the whole close, so the
    // save and the one retry both fail.
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, ".tmp");
    profiles->mCurrentSettings.mMusicVolume = 0.3f;

    const std::string boxes = closeAndReadBoxes();
    const std::string told = KX::toNarrow(KX::TextManager::checkInstance()->getText("SAVE_LOST_ON_CLOSE_TEXT"));
    // The key must resolve, or the search below would look for the wrong text.
    ASSERT_NE(told, "!ERROR!");
    EXPECT_NE(boxes.find(told), std::string::npos) << "the game ended without a word; it said:\n" << boxes;
    EXPECT_NE(boxes.find(file), std::string::npos) << "the box does not name the settings file:\n" << boxes;
    const std::vector<std::string> lines = mLines->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // The log must say the file could not be saved and name it on the same line.
        return line.find("could not be saved") != std::string::npos && line.find(file) != std::string::npos;
    })) << "the log does not say what was lost";
}

TEST_F(ClosingWhileSavesFail, ASaveThatWorksAgainKeepsTheChangeWithoutABox) {
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    ASSERT_NE(profiles->getCurrentProfile(), nullptr);
    KXP::injectFileFault(KXP::FileCall::Write, ENOSPC, ".tmp");
    profiles->mCurrentSettings.mMusicVolume = 0.3f;
    testing::internal::CaptureStdout();
    // One save while writes fail leaves the change unsaved; stdout is captured to keep its
    // messages out of the output.
    profiles->saveProfileData(profiles->mCurrentProfileID);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(profiles->hasUnsavedChanges());
    // Writes work again before the close, so the close's save succeeds.
    KXP::clearFileFaults();

    const std::string boxes = closeAndReadBoxes();
    const std::string told = KX::toNarrow(KX::TextManager::checkInstance()->getText("SAVE_LOST_ON_CLOSE_TEXT"));
    EXPECT_EQ(boxes.find(told), std::string::npos) << "a box though everything was saved:\n" << boxes;
    EXPECT_FALSE(profiles->hasUnsavedChanges());
    // Changed in memory so the reload proves what the close wrote.
    profiles->mCurrentSettings.mMusicVolume = 1.0f;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(profiles->loadSettings(profiles->mCurrentProfileID));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(profiles->mCurrentSettings.mMusicVolume, 0.3f) << "the last try did not save the change";
}

} // namespace
