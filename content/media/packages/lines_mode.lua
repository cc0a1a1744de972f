-- The lines level mode: its configuration, scenes, sprites, pictures, effect
-- and sound, in the package "default".
name = "default"
filelist = {
    { name = "lines_level_mode_config_xml", filename = "/config/lines_level_mode_config.xml" },
    { name = "lines_sprites_lua", filename = "/sprites/lines_sprites.lua" },
    { name = "white_png", filename = "/textures/white.png" },
    { name = "line_block_png", filename = "/textures/line_block.png" },
    { name = "line_block_crystal_png", filename = "/textures/line_block_crystal.png" },
    { name = "lines_stencil_xml", filename = "/scenes/lines/lines_stencil.xml" },
    { name = "lines_minimap_xml", filename = "/scenes/lines/lines_minimap.xml" },
    { name = "blue_line_xml", filename = "/scenes/lines/blue_line.xml" },
    { name = "green_line_xml", filename = "/scenes/lines/green_line.xml" },
    { name = "orange_line_xml", filename = "/scenes/lines/orange_line.xml" },
    { name = "red_line_xml", filename = "/scenes/lines/red_line.xml" },
    { name = "yellow_line_xml", filename = "/scenes/lines/yellow_line.xml" },
    { name = "purple_line_xml", filename = "/scenes/lines/purple_line.xml" },
    { name = "white_line_xml", filename = "/scenes/lines/white_line.xml" },
    { name = "blue_cristal_line_xml", filename = "/scenes/lines/blue_cristal_line.xml" },
    { name = "green_cristal_line_xml", filename = "/scenes/lines/green_cristal_line.xml" },
    { name = "orange_cristal_line_xml", filename = "/scenes/lines/orange_cristal_line.xml" },
    { name = "red_cristal_line_xml", filename = "/scenes/lines/red_cristal_line.xml" },
    { name = "yellow_cristal_line_xml", filename = "/scenes/lines/yellow_cristal_line.xml" },
    { name = "purple_cristal_line_xml", filename = "/scenes/lines/purple_cristal_line.xml" },
    { name = "white_cristal_line_xml", filename = "/scenes/lines/white_cristal_line.xml" },
    { name = "destroy_line_cell_fx", filename = "/particles/destroy_line_cell_fx.xml" },
    { name = "destroy_line_sound", filename = "/sounds/gem_out.ogg" },
}
