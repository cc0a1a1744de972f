-- Sprites that effects drawn by code use. The colour bomb's trail is the
-- demo trail strip; the bomb tints it with its colour.
s_aa_color_bomb_bonus_ribbon_psd = { Image0 = "particle_trail_png", SrcRect0 = { 0, 0, 64, 16 }, BlendMode = "add" }
