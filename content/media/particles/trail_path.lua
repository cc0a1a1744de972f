-- The path the comet of "trail_fx" follows: a figure of eight across the
-- middle of the screen, in virtual-screen units. The last key repeats the
-- first so the loop closes without a jump.
Animation = {
    loop = 1,
    Frames = {
        { duration = 0.25, pos = { 730.0, 500.0 } },
        { duration = 0.25, pos = { 708.7, 528.3 } },
        { duration = 0.25, pos = { 648.0, 540.0 } },
        { duration = 0.25, pos = { 557.2, 528.3 } },
        { duration = 0.25, pos = { 450.0, 500.0 } },
        { duration = 0.25, pos = { 342.8, 471.7 } },
        { duration = 0.25, pos = { 252.0, 460.0 } },
        { duration = 0.25, pos = { 191.3, 471.7 } },
        { duration = 0.25, pos = { 170.0, 500.0 } },
        { duration = 0.25, pos = { 191.3, 528.3 } },
        { duration = 0.25, pos = { 252.0, 540.0 } },
        { duration = 0.25, pos = { 342.8, 528.3 } },
        { duration = 0.25, pos = { 450.0, 500.0 } },
        { duration = 0.25, pos = { 557.2, 471.7 } },
        { duration = 0.25, pos = { 648.0, 460.0 } },
        { duration = 0.25, pos = { 708.7, 471.7 } },
        { duration = 0.25, pos = { 730.0, 500.0 } },
    },
}
