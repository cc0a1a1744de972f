-- Steps a sprite's source rect through the token atlas, one cell every 0.25 s.
TokenCycle = {
    Animation = {
        loop = 1,
        speedCoef = 1.0,
        Frames = {
            { duration = 0.25, cell = { 0, 0, 64, 64 } },
            { duration = 0.25, cell = { 64, 0, 128, 64 } },
            { duration = 0.25, cell = { 128, 0, 192, 64 } },
            { duration = 0.25, cell = { 192, 0, 256, 64 } },
            { duration = 0.25, cell = { 256, 0, 320, 64 } },
            { duration = 0.25, cell = { 320, 0, 384, 64 } },
            { duration = 0.25, cell = { 384, 0, 448, 64 } },
        },
    },
}
