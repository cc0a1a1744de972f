-- The ground border pieces of the mining level, cut from one earth strip.
-- Kinds: 0 right, 1 left, 2 below, 3 above (sides one cell long); 4 to 11
-- the outer and inner corners. Pieces are drawn at their own size on the
-- screen, where a cell is 78.75 pixels (105 units at three quarters scale).
s_ground_border_0_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 78.75 } }
s_ground_border_1_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 78.75 } }
s_ground_border_2_ground_border_psd = { Image0 = "ground_border_png", Size = { 78.75, 10 } }
s_ground_border_3_ground_border_psd = { Image0 = "ground_border_png", Size = { 78.75, 10 } }
s_ground_border_4_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_5_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_6_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_7_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_8_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_9_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_10_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
s_ground_border_11_ground_border_psd = { Image0 = "ground_border_png", Size = { 10, 10 } }
-- The ground and gold elements, one 105-unit board cell each.
Earth = { Image0 = "earth_png", Size = { 105, 105 } }
Gold = { Image0 = "gold_png", Size = { 105, 105 } }
