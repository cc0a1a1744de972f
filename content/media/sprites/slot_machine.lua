-- The award ribbons of the slot machine: crystals, the jackpot mask and chips.
s_crystal_3_lenta_boost_lenta_psd = { Image0 = "icons_png", SrcRect0 = { 64, 0, 128, 64 }, Size = { 40, 40 } }
s_jackpot_lenta_boost_lenta_psd = { Image0 = "slot_symbols_png", SrcRect0 = { 256, 0, 320, 64 }, Size = { 40, 40 } }
s_token_lenta_boost_lenta_psd = { Image0 = "slot_symbols_png", SrcRect0 = { 192, 0, 256, 64 }, Size = { 40, 40 } }
