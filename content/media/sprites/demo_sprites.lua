-- Demo sprites: the token gems cut from the atlas, a mirrored and a rotated
-- gem, a gem mesh faded at its corners, and small fast-sprite gems.
-- Atlas cells are 64 x 64 texels, in the order blue, green, orange, purple,
-- red, white, yellow.

TokenBlue = { Image0 = "tokens_atlas_dds", SrcRect0 = { 0, 0, 64, 64 }, Pos = { 96, 96 } }
TokenGreen = { Image0 = "tokens_atlas_dds", SrcRect0 = { 64, 0, 128, 64 }, Pos = { 224, 96 } }
TokenOrange = { Image0 = "tokens_atlas_dds", SrcRect0 = { 128, 0, 192, 64 }, Pos = { 352, 96 } }
TokenPurple = { Image0 = "tokens_atlas_dds", SrcRect0 = { 192, 0, 256, 64 }, Pos = { 480, 96 } }
TokenRed = { Image0 = "tokens_atlas_dds", SrcRect0 = { 256, 0, 320, 64 }, Pos = { 608, 96 } }
TokenWhite = { Image0 = "tokens_atlas_dds", SrcRect0 = { 320, 0, 384, 64 }, Pos = { 736, 96 } }
TokenYellow = { Image0 = "tokens_atlas_dds", SrcRect0 = { 384, 0, 448, 64 }, Pos = { 864, 96 } }

-- A single PNG gem, drawn twice its size and mirrored both ways.
BigRed = {
    Image0 = "token_red_png",
    Pos = { 96, 256 },
    Size = { 128, 128 },
    MirrorH = 1,
    MirrorV = 1,
}

-- Tilted and added onto what is below it.
GlowYellow = {
    Image0 = "token_yellow_kxt",
    Pos = { 288, 256 },
    Size = { 128, 128 },
    Angle = 30,
    BlendMode = "add",
    Color = { 255, 255, 255, 200 },
}

-- A 2 x 2 mesh whose outer points fade out and whose middle point is pulled up.
MeshGreen = {
    Image0 = "token_green_png",
    Pos = { 480, 256 },
    Size = { 128, 128 },
    Mesh = {
        sizeX = 2,
        sizeY = 2,
        Vertecies = {
            { x = 0, y = 0, Color = { 255, 255, 255, 0 }, Pos = { 0, 0 } },
            { x = 2, y = 0, Color = { 255, 255, 255, 0 }, Pos = { 128, 0 } },
            { x = 0, y = 2, Color = { 255, 255, 255, 0 }, Pos = { 0, 128 } },
            { x = 2, y = 2, Color = { 255, 255, 255, 0 }, Pos = { 128, 128 } },
            { x = 1, y = 1, Color = { 255, 255, 255, 255 }, Pos = { 64, 40 } },
        },
    },
}

-- The animated gem: its source rect steps through the atlas cells (token_cycle_lua).
CycleGem = { Image0 = "tokens_atlas_dds", SrcRect0 = { 0, 0, 64, 64 }, Pos = { 704, 288 } }

-- Small gems drawn as fast sprites, like glyphs of a line of text.
SmallGem = { Image0 = "tokens_atlas_dds", SrcRect0 = { 0, 0, 64, 64 }, Size = { 24, 24 } }
