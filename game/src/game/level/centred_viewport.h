// The camera viewports of the modes that show a fixed number of cells in the
// middle of the screen.
#pragma once

namespace M3 {

// columns by rows cells centred on a screen of the given size; the columns
// run along the longer side. out: left, top, right, bottom.
void centredCellViewport(float screenW, float screenH, float cellW, float cellH, float columns, float rows,
                         float out[4]);

} // namespace M3
