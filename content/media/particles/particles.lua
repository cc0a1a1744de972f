-- Sprites of the demo particle effects. The images are white: each effect
-- tints its particles with its colour curve.
Glow = { Image0 = "particle_glow_png", Size = { 32, 32 }, BlendMode = "add" }
Star = { Image0 = "particle_star_png", Size = { 32, 32 }, BlendMode = "add" }
-- A trail draws its ribbon from the first source rectangle: the body on the
-- left, the head's columns on the right.
Trail = { Image0 = "particle_trail_png", SrcRect0 = { 0, 0, 64, 16 }, BlendMode = "add" }
