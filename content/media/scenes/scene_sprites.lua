-- Sprites of the hand-written scenes. Tables with an "Animation" also serve
-- sprite nodes as frame tables: each entry of "Frames" is one source rectangle.
-- Atlas cells are 64 x 64 texels: blue, green, orange, purple, red, white, yellow.

-- A flat patch of the logo's banner stretched over the whole virtual screen;
-- scenes tint it with their own colour.
Backdrop = { Image0 = "logo_image_jpg", SrcRect0 = { 180, 48, 220, 80 }, Size = { 1024, 768 } }

-- A panel for popups, from the same patch.
Panel = { Image0 = "logo_image_jpg", SrcRect0 = { 180, 48, 220, 80 }, Size = { 480, 140 } }

-- One gem after another, for nodes that step through the atlas.
GemCycle = {
    Image0 = "tokens_atlas_dds",
    SrcRect0 = { 0, 0, 64, 64 },
    Size = { 64, 64 },
    Animation = {
        Frames = {
            { duration = 0.1, SrcRect0 = { 0, 0, 64, 64 } },
            { duration = 0.1, SrcRect0 = { 64, 0, 128, 64 } },
            { duration = 0.1, SrcRect0 = { 128, 0, 192, 64 } },
            { duration = 0.1, SrcRect0 = { 192, 0, 256, 64 } },
            { duration = 0.1, SrcRect0 = { 256, 0, 320, 64 } },
            { duration = 0.1, SrcRect0 = { 320, 0, 384, 64 } },
            { duration = 0.1, SrcRect0 = { 384, 0, 448, 64 } },
        },
    },
}

-- A round window: its gem shape is written into the stencil buffer.
MaskDisc = { Image0 = "token_white_png", Size = { 160, 160 } }
