-- Sprites that level play draws itself, outside particle effects: ribbons
-- and trails. The images are white; their users tint them.
s_aa_color_bomb_bonus_ribbon_psd = { Image0 = "particle_trail_png", SrcRect0 = { 0, 0, 64, 16 }, BlendMode = "add" }
