// Content the game cannot run without, checked once the file index is built.
#pragma once

namespace M3 {

// Ends the game with a report that names the levels' package script when the
// file index holds no levels (the script could not be loaded): the level
// files are read softly, one by one, and every level would otherwise open as
// an empty board.
void checkEssentialContent();

} // namespace M3
