-- The mining level mode: the ground border pieces, the ground and gold
-- element scenes and pictures, in the package "default".
name = "default"
filelist = {
    { name = "mine_level_mode_sprites", filename = "/sprites/mine_sprites.lua" },
    { name = "mine_sprites_lua", filename = "/sprites/mine_sprites.lua" },
    { name = "ground_border_png", filename = "/textures/ground_border.png" },
    { name = "ground_element_xml", filename = "/scenes/mining/ground_element.xml" },
    { name = "gold_element_xml", filename = "/scenes/mining/gold_element.xml" },
}
