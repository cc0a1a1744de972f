-- Level play effects: the match flashes, the chips of removed tokens, the
-- score popups and the goal flyers, in the package "default".
name = "default"
filelist = {
    { name = "token_destroy_center_hor_xml", filename = "/scenes/effects/token_destroy_center_hor.xml" },
    { name = "token_destroy_center_ver_xml", filename = "/scenes/effects/token_destroy_center_ver.xml" },
    { name = "token_destroy_up_ver_xml", filename = "/scenes/effects/token_destroy_up_ver.xml" },
    { name = "token_destroy_down_ver_xml", filename = "/scenes/effects/token_destroy_down_ver.xml" },
    { name = "token_destroy_left_hor_xml", filename = "/scenes/effects/token_destroy_left_hor.xml" },
    { name = "token_destroy_right_hor_xml", filename = "/scenes/effects/token_destroy_right_hor.xml" },
    { name = "token_red_destroy_xml", filename = "/scenes/effects/token_red_destroy.xml" },
    { name = "token_green_destroy_xml", filename = "/scenes/effects/token_green_destroy.xml" },
    { name = "token_blue_destroy_xml", filename = "/scenes/effects/token_blue_destroy.xml" },
    { name = "token_orange_destroy_xml", filename = "/scenes/effects/token_orange_destroy.xml" },
    { name = "token_purple_destroy_xml", filename = "/scenes/effects/token_purple_destroy.xml" },
    { name = "token_white_destroy_xml", filename = "/scenes/effects/token_white_destroy.xml" },
    { name = "token_yellow_destroy_xml", filename = "/scenes/effects/token_yellow_destroy.xml" },
    { name = "points_anim_xml", filename = "/scenes/effects/points_anim.xml" },
    { name = "particles_sprites", filename = "/particles/particles_sprites.lua" },
    { name = "level_goals_flying_thing_fx", filename = "/particles/level_goals_flying_thing_fx.xml" },
}
