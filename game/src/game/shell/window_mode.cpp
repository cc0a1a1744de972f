#include "game/shell/window_mode.h"

namespace M3 {

namespace {
FullscreenHandler gHandler = nullptr;
}

void setFullscreenHandler(FullscreenHandler handler) { gHandler = handler; }

void requestFullscreen(bool fullscreen) {
    if (gHandler) {
        gHandler(fullscreen);
    }
}

} // namespace M3
