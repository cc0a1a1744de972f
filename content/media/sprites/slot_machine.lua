-- The award ribbons of the slot machine: crystals, the jackpot mask and chips.
s_crystal_3_lenta_boost_lenta_psd = { Image0 = "token_blue_png", Size = { 40, 40 } }
s_jackpot_lenta_boost_lenta_psd = { Image0 = "token_red_png", Size = { 40, 40 } }
s_token_lenta_boost_lenta_psd = { Image0 = "token_yellow_png", Size = { 40, 40 } }
