-- The level backgrounds: scene files named by the levels, the pictures they
-- and the board's frame use, and their sprite tables.
name = "default"
filelist = {
    { name = "level_background_png", filename = "/textures/level_background.png" },
    { name = "background_tiles_png", filename = "/textures/background_tiles.png" },
    { name = "decorations_png", filename = "/textures/decorations.png" },
    { name = "gamefield_borders_png", filename = "/textures/gamefield_borders.png" },
    { name = "decorations_sprites", filename = "/sprites/level_background_sprites.lua" },
    { name = "background_tiles_sprites", filename = "/sprites/level_background_sprites.lua" },
    { name = "gamefield_borders_sprites", filename = "/sprites/gamefield_borders.lua" },
    { name = "background_firefly_xml", filename = "/scenes/level/background_firefly.xml" },
    { name = "meadow_background_xml", filename = "/backgrounds/meadow_background.xml" },
    { name = "meadow_small_background_xml", filename = "/backgrounds/meadow_small_background.xml" },
    { name = "meadow_wide_background_xml", filename = "/backgrounds/meadow_wide_background.xml" },
    { name = "quarry_background_xml", filename = "/backgrounds/quarry_background.xml" },
}
