-- The package scripts of each content folder; later scripts replace earlier
-- entries of the same package and name.
directories = {
    common = {
        { "/packages/default.lua" },
        { "/packages/shell.lua" },
        { "/packages/en.lua" },
        { "/packages/textures.lua" },
        { "/packages/videos.lua" },
        { "/packages/particles.lua" },
        { "/packages/sprites.lua" },
        { "/packages/fonts.lua" },
        { "/packages/board.lua" },
        { "/packages/levels.lua" },
        { "/packages/scenes.lua" },
        { "/packages/level.lua" },
        { "/packages/backgrounds.lua" },
        { "/packages/effects.lua" },
        { "/packages/level_modes_path_rooms_queue.lua" },
        { "/packages/screens.lua" },
        { "/packages/totems.lua" },
        { "/packages/lines_mode.lua" },
        { "/packages/mining_mode.lua" },
        { "/packages/map_windows.lua" },
    },
}
