-- The game's own mouse pointer; its top-left corner is the arrow's tip, so it
-- is drawn at the pointer position as it is. The picture is larger than the
-- sprite and clear beyond it (see the image generator).
cursor = { Image0 = "cursor_png", SrcRect0 = { 0, 0, 32, 32 }, Size = { 32, 32 } }
