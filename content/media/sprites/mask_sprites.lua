-- The holes of the tutorial masks: each is drawn, faintly, over what a
-- lesson points at; the screen around it is darkened.
LevelHole = { Image0 = "ui_hole_ring_png", Size = { 96, 96 } }
BoardHole = { Image0 = "ui_hole_ring_png", Size = { 840, 840 } }
BoosterHole = { Image0 = "ui_hole_ring_png", Size = { 150, 50 } }
