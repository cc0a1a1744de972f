-- The frame pieces around the playable cells, 16 units thick, for 105-unit
-- cells: 0 right, 1 left, 2 below, 3 above; 4, 6, 8, 10 the outer corners
-- (above-left, above-right, below-right, below-left); 5, 7, 9, 11 the inner
-- corners.
s_border_0_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 0, 0, 16, 105 }, Size = { 16, 105 } }
s_border_1_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 16, 0, 32, 105 }, Size = { 16, 105 } }
s_border_2_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 32, 0, 137, 16 }, Size = { 105, 16 } }
s_border_3_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 32, 16, 137, 32 }, Size = { 105, 16 } }
s_border_4_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 0, 112, 16, 128 }, Size = { 16, 16 } }
s_border_5_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 16, 112, 32, 128 }, Size = { 16, 16 } }
s_border_6_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 32, 112, 48, 128 }, Size = { 16, 16 } }
s_border_7_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 48, 112, 64, 128 }, Size = { 16, 16 } }
s_border_8_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 64, 112, 80, 128 }, Size = { 16, 16 } }
s_border_9_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 80, 112, 96, 128 }, Size = { 16, 16 } }
s_border_10_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 96, 112, 112, 128 }, Size = { 16, 16 } }
s_border_11_gamefield_borders_psd = { Image0 = "gamefield_borders_png", SrcRect0 = { 112, 112, 128, 128 }, Size = { 16, 16 } }
