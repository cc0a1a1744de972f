-- The holes of the tutorial masks: each is drawn, faintly, over what a
-- lesson points at; the screen around it is darkened.
-- Round a level icon and its number below it.
LevelHole = { Image0 = "ui_level_hole_png", Size = { 128, 128 } }
-- The first level's board as the landscape screen draws it: 840 pixels of
-- cells through the board camera's zoom of 0.68.
BoardHole = { Image0 = "ui_hole_ring_png", Size = { 571.2, 571.2 } }
BoosterHole = { Image0 = "ui_hole_ring_png", Size = { 150, 50 } }
