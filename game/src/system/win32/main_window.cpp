/*
 * Runs the game's single top-level Win32 window. A named mutex stops a second copy.
 * createMainWindow registers the class and creates the window, then resetWindow places it windowed
 * or full screen, using the geometry computeWindowGeometry works out from the screen-fit settings,
 * the work area and the system frame sizes. All of it shares one MainWindowState, whose
 * fullscreenFlag is set by the settings hook and by Alt+Enter and applied on the main loop's next
 * pass. The window procedure tracks three activation bits, resumes the application only when all
 * are set and suspends it on focus loss, while runMainLoopPass dispatches one message or runs one
 * idle frame.
 */
#include "system/win32/main_window.h"

#include "game/level/game_state.h"
#include "game/level/match3_game_extension.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/window_mode.h"

#include "application.h"
#include "job_manager.h"
#include "kx_platform.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "screen_fit.h"
#include "string_helpers.h"
#include "ui/text_manager.h"

namespace {

// Process-wide state shared by every function here and by the window procedure; mainWindowState
// returns this same object.
MainWindowState gState;

// Used both as the registered window class and by FindWindowW to find a copy that is already
// running.
const wchar_t kClassName[] = L"Glintmoor";
// The existence of this named mutex tells a second launch that a copy is already running.
const wchar_t kMutexName[] = L"GlintmoorApplicationInterprocessMutex";
// Smallest size the user can drag the window to, and also the size used when the configuration
// gives no resolution.
const int kMinimumTrackWidth = 640;
const int kMinimumTrackHeight = 480;
// Full screen drops the caption, border and system menu and keeps only the clipping styles.
const DWORD kFullscreenStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Size of the primary display in pixels, read as the horizontal and vertical resolution of the
// screen device context.
IntPair currentDesktopSize() {
    HDC screen = GetDC(nullptr);
    return IntPair{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
}

// Null until an application is attached, so callers that may run before then check the result.
AppWindow* windowRecord() {
    return gState.application ? gState.application->getWindow() : nullptr;
}

void suspendApplication() {
    if (gState.application) {
        gState.application->suspend();
    }
}

void resumeWhenFullyActive() {
    // 14 is the three bits 2, 4 and 8 set by WM_ACTIVATE, WM_ACTIVATEAPP and WM_NCACTIVATE. The
    // application resumes only when the window, the application and the non-client area are all
    // active, and only if it is currently suspended.
    if (gState.application && !gState.application->isActive() && gState.activationBits == 14) {
        gState.application->resume();
    }
}

bool applicationActive() { return gState.application && gState.application->isActive(); }

// The settings ask for the window mode through the game's own hook; the
// window takes it up at its next placement.
const bool gFullscreenHandlerInstalled =
    (M3::setFullscreenHandler([](bool fullscreen) { gState.fullscreenFlag = fullscreen; }), true);

} // namespace

MainWindowState& mainWindowState() { return gState; }

// Example: a 1024 by 768 configuration (aspect 1.333) in a 1280 by 700 work area, with frame 4 and
// caption 20, leaves 1272 by 672. The height does not fit, so w and h start at 1024 and 672 with r
// 1.524. With fitType 0, aspect < r narrows w to int(1.333 * 672) = 896, giving an 896 by 672
// client placed at (192, 4).
WindowGeometry computeWindowGeometryFor(const WindowGeometryInput& input) {
    WindowGeometry result;
    // Full screen covers the whole desktop from the origin; the client and outer sizes are equal
    // because the full-screen style has no frame.
    if (input.fullscreen) {
        result.clientSize = IntPair{input.desktopWidth, input.desktopHeight};
        result.windowSize = result.clientSize;
        result.position = IntPair{0, 0};
        return result;
    }

    int configuredW = input.width;
    int configuredH = input.height;
    if (configuredW <= 0 || configuredH <= 0) {
        // A resolution missing from the configuration has no aspect to keep.
        configuredW = kMinimumTrackWidth;
        configuredH = kMinimumTrackHeight;
    }
    const float aspect = float(configuredW) / float(configuredH);

    // Space left in the work area after a frame on each side and the caption on top are taken off.
    const int workW = input.workArea.right - input.workArea.left;
    const int workH = input.workArea.bottom - input.workArea.top;
    const int availW = workW - 2 * input.frame;
    const int availH = workH - 2 * input.frame - input.caption;

    int w = configuredW;
    int h = configuredH;
    // A configured size that fits is used unchanged. Otherwise each side is first cut to what is
    // available, then one side is shrunk again to restore an aspect.
    if (!(availW >= configuredW && availH >= configuredH)) {
        w = availW < configuredW ? availW : configuredW;
        h = availH < configuredH ? availH : configuredH;
        // A work area smaller than the frame leaves nothing; keep one pixel
        // so that the aspect is defined.
        if (w < 1) {
            w = 1;
        }
        if (h < 1) {
            h = 1;
        }
        const float r = float(w) / float(h);
        // fitType 1 lets the shape range between minimalAspect and the configured aspect: b is r
        // raised to at least minimalAspect and capped at aspect, and the side that would exceed b
        // is cut. With r 1.2, minimalAspect 1.33 and aspect 1.78, b is 1.33 and the height drops
        // to w / 1.33.
        if (input.fitType == 1) {
            const float m = r > input.minimalAspect ? r : input.minimalAspect;
            const float b = m > aspect ? aspect : m;
            if (b > r) {
                h = int(float(w) / b);
            } else {
                w = int(b * float(h));
            }
        } else if (aspect < r) {
            // Any other fit type keeps the configured aspect exactly, narrowing whichever side is
            // too long for it.
            w = int(aspect * float(h));
        } else {
            h = int(float(w) / aspect);
        }
    }

    result.clientSize = IntPair{w, h};
    // Centred in the work area, with the vertical centre raised by half a caption so that caption
    // and client together sit in the middle.
    result.position = IntPair{input.workArea.left + workW / 2 - w / 2,
                              input.workArea.top + workH / 2 - input.caption / 2 - h / 2};
    RECT outer = {0, 0, w, h};
    // The outer size is the client rectangle grown by the frame and caption of the windowed style.
    AdjustWindowRect(&outer, input.windowedStyle, FALSE);
    result.windowSize = IntPair{outer.right - outer.left, outer.bottom - outer.top};
    return result;
}

// Gathers the live inputs and passes them to computeWindowGeometryFor.
void computeWindowGeometry(IntPair* position, IntPair* clientSize, IntPair* windowSize) {
    KX::ScreenFitSettings settings = KX::currentScreenFitSettings();
    WindowGeometryInput input;
    input.fullscreen = gState.fullscreenFlag;
    IntPair desktop = currentDesktopSize();
    input.desktopWidth = desktop.x;
    input.desktopHeight = desktop.y;
    input.width = settings.width;
    input.height = settings.height;
    input.fitType = settings.fitType;
    input.minimalAspect = settings.minimalAspect;
    input.frame = GetSystemMetrics(SM_CXFRAME);
    input.caption = GetSystemMetrics(SM_CYCAPTION);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &input.workArea, 0);
    AppWindow* record = windowRecord();
    // Before createMainWindow sets the record's style, the same windowed style it will use is
    // assumed.
    input.windowedStyle = record ? record->windowedStyle : (WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);

    WindowGeometry geometry = computeWindowGeometryFor(input);
    if (position) {
        *position = geometry.position;
    }
    if (clientSize) {
        *clientSize = geometry.clientSize;
    }
    if (windowSize) {
        *windowSize = geometry.windowSize;
    }
    // Largest size the window may be tracked to: the client size in full screen, the outer size
    // when windowed, or zero when the caller did not ask for that output. setTrackSizes hands it
    // out on WM_GETMINMAXINFO.
    if (input.fullscreen) {
        gState.maxTrackSize = clientSize ? geometry.clientSize : IntPair{0, 0};
    } else {
        gState.maxTrackSize = windowSize ? geometry.windowSize : IntPair{0, 0};
    }
}

// Returns true when the mutex already existed, or when access to it was denied, which is also
// taken as another copy running. The handle is kept in the state either way.
bool isAnotherInstanceRunning() {
    gState.instanceMutex = CreateMutexW(nullptr, FALSE, kMutexName);
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        return false;
    }
    // The running copy's window is restored if minimised and brought to the front. If no such
    // window is found, this copy still reports that another one is running.
    if (HWND other = FindWindowW(kClassName, nullptr)) {
        if (IsIconic(other)) {
            ShowWindow(other, SW_RESTORE);
        }
        gState.otherWindowRaised = SetForegroundWindow(other) != FALSE;
    }
    return true;
}

// Expects an attached application with a window record. The window is first created at the
// configured size, centred on the screen, and resetWindow then moves it to its real mode and
// geometry.
void createMainWindow() {
    AppWindow* record = windowRecord();
    record->instance = GetModuleHandleW(nullptr);
    record->windowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = record->instance;
    windowClass.hIcon = LoadIconW(record->instance, L"IDI_ICON");
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);

    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);

    KX::ScreenFitSettings settings = KX::currentScreenFitSettings();
    record->clientWidth = settings.width;
    record->clientHeight = settings.height;
    RECT outer = {0, 0, settings.width, settings.height};
    AdjustWindowRect(&outer, record->windowedStyle, FALSE);
    const int outerW = outer.right - outer.left;
    const int outerH = outer.bottom - outer.top;

    record->window = CreateWindowExW(0, kClassName, gState.application->getTitle().c_str(), record->windowedStyle,
                                     (screenW - outerW) / 2, (screenH - outerH) / 2, outerW, outerH, nullptr,
                                     nullptr, record->instance, nullptr);
    record->deviceContext = GetDC(record->window);
    // Places the window for the current mode. The desktop size recorded afterwards is what
    // checkDisplayResolution compares against.
    resetWindow(true, true);
    gState.desktopSize = currentDesktopSize();
}

// Applies the current fullscreenFlag to the window. resetDevice also resets the render device once
// the application is initialised; centre false keeps the window's present top-left corner when
// windowed.
void resetWindow(bool resetDevice, bool centre) {
    AppWindow* record = windowRecord();
    if (!record) {
        return;
    }
    HWND window = record->window;
    // Restoring first takes a minimised or maximised window back to normal so the new size and
    // style apply to it.
    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);

    const bool fullscreen = gState.fullscreenFlag;
    if (!fullscreen) {
        KX::writeLog("resetWindow, window");
        IntPair position;
        IntPair client;
        IntPair outer;
        computeWindowGeometry(&position, &client, &outer);
        record->clientWidth = client.x;
        record->clientHeight = client.y;
        KX::writeLog("Render target size: (%i, %i)", client.x, client.y);
        KX::writeLog("set window size %i %i ", outer.x, outer.y);
        if (!centre) {
            RECT current = {0, 0, 0, 0};
            GetWindowRect(window, &current);
            position = IntPair{current.left, current.top};
        }
        // The style is changed before the move so the outer size computed for this style matches
        // the frame the window gets.
        SetWindowLongW(window, GWL_STYLE, LONG(record->windowedStyle));
        SetWindowPos(window, HWND_NOTOPMOST, position.x, position.y, outer.x, outer.y, SWP_SHOWWINDOW);
        MoveWindow(window, position.x, position.y, outer.x, outer.y, TRUE);
    } else {
        KX::writeLog("resetWindow, fullscreen");
        IntPair client;
        computeWindowGeometry(nullptr, &client, nullptr);
        record->clientWidth = client.x;
        record->clientHeight = client.y;
        KX::writeLog("set window size %i %i ", client.x, client.y);
        SetWindowLongW(window, GWL_STYLE, LONG(kFullscreenStyle));
        // In full screen the window is topmost at the origin with the desktop size; the windowed
        // branch makes it non-topmost again.
        SetWindowPos(window, HWND_TOPMOST, 0, 0, client.x, client.y, SWP_SHOWWINDOW);
        MoveWindow(window, 0, 0, client.x, client.y, TRUE);
    }

    if (resetDevice && gState.application && gState.application->isInitialised()) {
        KX::RenderSystem::checkInstance()->reset();
    }

    // Full screen asks to keep the display on; if that call fails, the system-required form is
    // tried instead. Windowed leaves only the continuous flag, clearing earlier requests.
    EXECUTION_STATE state = fullscreen ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS;
    if (SetThreadExecutionState(state) == 0) {
        SetThreadExecutionState(fullscreen ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
    }
    // Sent as if the application had just been activated, so applicationActivated rechecks the
    // resolution and resumes the application if all activation bits are set.
    SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
}

void windowSizeChanged(int width, int height) {
    // A minimised window reports no area; the render target keeps its size.
    AppWindow* record = windowRecord();
    if (!record || width <= 0 || height <= 0) {
        return;
    }
    record->clientWidth = width;
    record->clientHeight = height;
}

// The recorded size is updated before resetWindow, so the activation check that resetWindow
// triggers does not see the same change again.
void checkDisplayResolution() {
    IntPair desktop = currentDesktopSize();
    if (desktop.x != gState.desktopSize.x || desktop.y != gState.desktopSize.y) {
        KX::writeLog("resolution changed!!!! ");
        gState.desktopSize = desktop;
        resetWindow(true, true);
    }
}

// Uses localised texts when a text manager exists and English fallbacks otherwise. After a blank
// line it lists each unsaved file on its own line, then logs the message and shows a blocking
// error box.
static void tellUnsavedOnClose(const M3::TolvaroProfileSystem& profiles) {
    KX::TextManager* texts = KX::TextManager::instance();
    std::string text = texts ? KX::toNarrow(texts->getText("SAVE_LOST_ON_CLOSE_TEXT"))
                             : std::string("Your latest changes could not be saved and are lost.");
    text += "\n";
    for (const std::string& file : profiles.getUnsavedFiles()) {
        text += "\n" + file;
    }
    const std::string title = texts ? KX::toNarrow(texts->getText("GAME_TITLE")) : std::string("Glintmoor");
    KX::writeLog("ERROR: Closing with changes that could not be saved: %s", text.c_str());
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONHAND);
}

// Handles WM_DESTROY. The won level is finished before saving so the saves include it; then the
// profile list and the current profile's data are written.
static void windowDestroyed(HWND window) {
    // A level already won counts though the game ends during its end.
    if (M3::GameState* game = M3::GameState::instance(); game && game->getGame()) {
        game->getGame()->finishWonLevel();
    }
    M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::checkInstance();
    profiles->saveProfilesList();
    profiles->saveProfileData(profiles->mCurrentProfileID);
    // What still cannot be written is lost with the game: the player is told
    // which files before it ends.
    if (profiles->hasUnsavedChanges()) {
        tellUnsavedOnClose(*profiles);
    }
    // The window and its device context are freed once this returns:
    // whatever still runs before the loop ends (a frame, input, the
    // shut-down) must find no window rather than a stale handle.
    if (AppWindow* record = windowRecord(); record && record->window == window) {
        record->window = nullptr;
        record->deviceContext = nullptr;
    }
    // runMainLoopPass sees the resulting WM_QUIT and ends the loop.
    PostQuitMessage(0);
}

// A game that loses the focus stops; full screen, its window also goes to
// the task bar.
static void suspendOnFocusLoss(HWND window, bool fullscreen) {
    suspendApplication();
    if (fullscreen) {
        SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
}

// WM_ACTIVATE: bit 2 follows the window's own activation, and deactivation suspends a running
// application.
static void windowActivated(HWND window, bool active, bool fullscreen) {
    if (active) {
        gState.activationBits |= 2;
        checkDisplayResolution();
        resumeWhenFullyActive();
        return;
    }
    gState.activationBits &= ~2;
    if (applicationActive()) {
        suspendOnFocusLoss(window, fullscreen);
    }
}

// WM_ACTIVATEAPP: bit 4 follows the application, and losing it also clears bit 2. The resolution
// check and the resume attempt run only when the word is exactly 1, as resetWindow sends it.
static void applicationActivated(HWND window, WORD active, bool fullscreen) {
    if (active != 0) {
        gState.activationBits |= 4;
    } else {
        gState.activationBits &= ~(4 | 2);
    }
    if (active == 1) {
        checkDisplayResolution();
    }
    if (active == 0 && applicationActive()) {
        KX::writeLog("wParam = FALSE");
        suspendOnFocusLoss(window, fullscreen);
    }
    if (active == 1) {
        resumeWhenFullyActive();
    }
}

// The arrow outside the client area; inside it, none while the game draws
// its own cursor.
static void setCursorFor(WORD hitArea) {
    // The arrow is set first for every hit area. It is cleared only over the client area, while
    // the application is active and the record hides the system cursor.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    AppWindow* record = windowRecord();
    if (applicationActive() && record && record->hideSystemCursor) {
        SetCursor(hitArea == HTCLIENT ? nullptr : arrow);
    }
}

// The minimum is always 640 by 480; the maximum is whatever computeWindowGeometry last recorded.
static void setTrackSizes(MINMAXINFO* info) {
    if (info) {
        info->ptMinTrackSize.x = kMinimumTrackWidth;
        info->ptMinTrackSize.y = kMinimumTrackHeight;
        info->ptMaxTrackSize.x = gState.maxTrackSize.x;
        info->ptMaxTrackSize.y = gState.maxTrackSize.y;
    }
}

// True when the command is swallowed: the screen saver in full screen.
static bool systemCommand(WPARAM wParam, LPARAM lParam, bool fullscreen) {
    // The low four bits of a system command are used by the system, so they are masked off before
    // comparing.
    if ((wParam & 0xFFF0) == SC_SCREENSAVE && fullscreen) {
        return true;
    }
    // Alt+Enter arrives as the keyboard system-menu command for Return;
    // lParam alone is also a cursor position for mouse-made commands.
    if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == VK_RETURN) {
        // Only the flag and the profile setting change here. The next runMainLoopPass sees the
        // pending switch and calls resetWindow, and the command still goes on to DefWindowProcW.
        gState.fullscreenFlag = !gState.fullscreenFlag;
        if (M3::TolvaroProfileSystem* profiles = M3::TolvaroProfileSystem::instance()) {
            profiles->mCurrentSettings.mFullscreen = gState.fullscreenFlag;
        }
    }
    return false;
}

LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read once on entry so every handler sees the same mode, even after Alt+Enter flips the flag
    // during WM_SYSCOMMAND.
    const bool fullscreenAtEntry = gState.fullscreenFlag;
    switch (message) {
    case WM_DESTROY:
        windowDestroyed(window);
        break;
    case WM_SIZE:
        windowSizeChanged(LOWORD(lParam), HIWORD(lParam));
        // A maximise is undone: resetWindow restores the window and gives it the computed size at
        // its present position, without a device reset.
        if (wParam == SIZE_MAXIMIZED && gState.application && gState.application->isInitialised()) {
            resetWindow(false, false);
        }
        return 0;
    case WM_ACTIVATE:
        windowActivated(window, LOWORD(wParam) != 0, fullscreenAtEntry);
        return 0;
    case WM_PAINT:
        if (gState.application) {
            gState.application->draw();
        }
        break;
    case WM_ACTIVATEAPP:
        applicationActivated(window, LOWORD(wParam), fullscreenAtEntry);
        return 0;
    case WM_SETCURSOR:
        // Returning 0 without calling DefWindowProcW keeps the cursor that setCursorFor chose.
        setCursorFor(LOWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        setTrackSizes(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_NCACTIVATE:
        // Bit 8 follows the non-client area; the message still goes on to DefWindowProcW so the
        // caption is drawn.
        if (LOWORD(wParam) != 0) {
            gState.activationBits |= 8;
        } else {
            gState.activationBits &= ~8;
        }
        resumeWhenFullyActive();
        break;
    case WM_SYSCOMMAND:
        if (systemCommand(wParam, lParam, fullscreenAtEntry)) {
            return 0;
        }
        break;
    case WM_POWERBROADCAST:
        // A suspend query with bit 0 of lParam set is refused; without that bit the suspend is
        // granted.
        if (wParam == PBT_APMQUERYSUSPEND) {
            KX::writeLog("WM_POWERBROADCAST lParam");
            return (lParam & 1) ? LRESULT(BROADCAST_QUERY_DENY) : LRESULT(TRUE);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Each pass runs in this order: the quit check, any pending mode switch, one message or one idle
// frame, then a pause while inactive.
bool runMainLoopPass() {
    Application* application = gState.application;
    // Initialised is cleared on the way out, so later resetWindow calls skip the device reset.
    if (!application || application->shouldQuit()) {
        if (application) {
            application->setInitialised(false);
        }
        return false;
    }
    // windowedApplied holds the opposite of the last applied mode. Starting windowed, it is true
    // against a false flag. When Alt+Enter sets the flag to true, both match, the window is reset
    // for full screen, and windowedApplied becomes false.
    if (gState.windowedApplied == gState.fullscreenFlag) {
        resetWindow(true, true);
        gState.windowedApplied = !gState.windowedApplied;
    }
    MSG msg = {};
    // Only one message is handled per pass, so a pass that handles a message draws no frame.
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    } else {
        application->idle();
        application->draw();
    }
    if (!application->isActive()) {
        // An inactive application is polled about ten times a second instead of spinning.
        Sleep(100);
    }
    // msg stays zeroed on an idle pass, so only a dispatched WM_QUIT ends the loop here.
    if (msg.message == WM_QUIT) {
        application->setInitialised(false);
        return false;
    }
    return true;
}

void runMainLoop() {
    while (runMainLoopPass()) {
    }
}
