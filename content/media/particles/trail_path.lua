-- The path the comet of "trail_fx" follows: a looping figure on the right of
-- the screen, in virtual-screen units. The last key repeats the first so the
-- loop closes without a jump.
Animation = {
    loop = 1,
    Frames = {
        { duration = 0.2, pos = { 970.0, 420.0 } },
        { duration = 0.2, pos = { 958.6, 457.0 } },
        { duration = 0.2, pos = { 926.1, 479.9 } },
        { duration = 0.2, pos = { 877.4, 484.0 } },
        { duration = 0.2, pos = { 820.0, 471.3 } },
        { duration = 0.2, pos = { 762.6, 449.0 } },
        { duration = 0.2, pos = { 713.9, 427.2 } },
        { duration = 0.2, pos = { 681.4, 415.6 } },
        { duration = 0.2, pos = { 670.0, 420.0 } },
        { duration = 0.2, pos = { 681.4, 440.0 } },
        { duration = 0.2, pos = { 713.9, 469.7 } },
        { duration = 0.2, pos = { 762.6, 498.9 } },
        { duration = 0.2, pos = { 820.0, 517.3 } },
        { duration = 0.2, pos = { 877.4, 517.4 } },
        { duration = 0.2, pos = { 926.1, 497.4 } },
        { duration = 0.2, pos = { 958.6, 461.9 } },
        { duration = 0.2, pos = { 970.0, 420.0 } },
    },
}
