/*
 * Places columns by rows cells in the middle of the screen; taking the longer side as the width
 * gives the same rectangle in portrait and in landscape.
 */
#include "game/level/centred_viewport.h"

#include <algorithm>

namespace M3 {

void centredCellViewport(float screenW, float screenH, float cellW, float cellH, float columns, float rows,
                         float out[4]) {
    const float w = std::max(screenW, screenH);
    const float h = std::min(screenW, screenH);
    out[0] = (w - columns * cellW) / 2.0f;
    out[1] = (h - rows * cellH) / 2.0f;
    out[2] = out[0] + columns * cellW;
    out[3] = out[1] + rows * cellH;
}

} // namespace M3
