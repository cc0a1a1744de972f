// The full-screen setting goes to the main window, which sits above the
// game's layers: the main window installs its handler here, and the settings
// code asks for the mode without knowing the window.
#pragma once

namespace M3 {

using FullscreenHandler = void (*)(bool fullscreen);

void setFullscreenHandler(FullscreenHandler handler);
// Does nothing while no handler is installed.
void requestFullscreen(bool fullscreen);

} // namespace M3
