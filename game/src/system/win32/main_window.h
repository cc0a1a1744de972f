// The process's one top-level window: the single-instance guard, window
// creation and placement (windowed or full screen), the window procedure and
// the main loop that alternates between messages and engine frames.
#pragma once

#include "win32.h"

class Application;

struct IntPair {
    int x = 0;
    int y = 0;
};

// The process-wide values the window code keeps.
struct MainWindowState {
    Application* application = nullptr;
    bool fullscreenFlag = false;
    // The mode last applied, stored inverted: a switch is pending while it
    // equals fullscreenFlag.
    bool windowedApplied = true;
    int activationBits = 14;
    IntPair maxTrackSize;
    IntPair desktopSize;
    HANDLE instanceMutex = nullptr;
    // Whether the running copy's window was asked to come to the front.
    bool otherWindowRaised = false;
};

MainWindowState& mainWindowState();

// Everything the window placement depends on, as plain values.
struct WindowGeometryInput {
    bool fullscreen = false;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int width = 0;
    int height = 0;
    int fitType = 0;
    float minimalAspect = 1.33f;
    int frame = 0;
    int caption = 0;
    RECT workArea = {0, 0, 0, 0};
    DWORD windowedStyle = 0;
};

struct WindowGeometry {
    IntPair position;
    IntPair clientSize;
    IntPair windowSize;
};

// Pure computation of the window's position, client size and outer size.
WindowGeometry computeWindowGeometryFor(const WindowGeometryInput& input);

// The same for the current configuration, screen and mode; each output is
// optional. Records the maximum tracking size.
void computeWindowGeometry(IntPair* position, IntPair* clientSize, IntPair* windowSize);

bool isAnotherInstanceRunning();
void createMainWindow();
void resetWindow(bool resetDevice, bool centre);
void windowSizeChanged(int width, int height);
void checkDisplayResolution();
LRESULT mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One pass of the main loop; false once the loop has ended.
bool runMainLoopPass();
void runMainLoop();
