-- The level's world: the full-screen picture behind the board, the ground
-- tiles (stretched to the board's 105-unit cells) and the decorations.
s_s_back_game_background_psd = { Image0 = "level_background_png", SrcRect0 = { 0, 0, 256, 256 }, Size = { 256, 256 } }

s_tile_stone = { Image0 = "background_tiles_png", SrcRect0 = { 0, 0, 64, 64 }, Size = { 105, 105 } }
s_tile_moss = { Image0 = "background_tiles_png", SrcRect0 = { 64, 0, 128, 64 }, Size = { 105, 105 } }
s_tile_sand = { Image0 = "background_tiles_png", SrcRect0 = { 128, 0, 192, 64 }, Size = { 105, 105 } }
s_tile_slate = { Image0 = "background_tiles_png", SrcRect0 = { 192, 0, 256, 64 }, Size = { 105, 105 } }

s_flower = { Image0 = "decorations_png", SrcRect0 = { 0, 0, 64, 64 }, Size = { 64, 64 } }
s_rock = { Image0 = "decorations_png", SrcRect0 = { 64, 0, 128, 64 }, Size = { 96, 64 } }
