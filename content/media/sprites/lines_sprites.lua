-- Sprites of the lines level's scenes. The images are white: each scene tints
-- them with its line's colour. A board cell is 105 units, 78.75 pixels at the
-- board camera's three quarters scale.
LineBlock = { Image0 = "line_block_png", Size = { 78.75, 78.75 } }
LineCrystalBlock = { Image0 = "line_block_crystal_png", Size = { 78.75, 78.75 } }
-- The 7 by 9 board of the demo level on the 240 by 240 map.
MiniBlock = { Image0 = "line_block_png", Size = { 34.29, 26.67 } }
MiniCrystalBlock = { Image0 = "line_block_crystal_png", Size = { 34.29, 26.67 } }
-- The board's area on the screen, and the map's window, panel and frame.
BoardArea = { Image0 = "white_png", Size = { 551.25, 708.75 } }
MapScreen = { Image0 = "white_png", Size = { 240, 240 } }
MapPanel = { Image0 = "white_png", Size = { 252, 252 } }
FrameH = { Image0 = "white_png", Size = { 252, 6 } }
FrameV = { Image0 = "white_png", Size = { 6, 240 } }
