-- Level play effects: the match flashes, the chips of removed tokens, the
-- score popups, the goal flyers, and the crystals with their bar, in the
-- package "default".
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
    { name = "level_goals_flying_thing_fx", filename = "/particles/level_goals_flying_thing_fx.xml" },
    { name = "token_component_crystal_blue_xml", filename = "/scenes/crystals/token_component_crystal_blue.xml" },
    { name = "token_component_crystal_green_xml", filename = "/scenes/crystals/token_component_crystal_green.xml" },
    { name = "token_component_crystal_orange_xml", filename = "/scenes/crystals/token_component_crystal_orange.xml" },
    { name = "token_component_crystal_red_xml", filename = "/scenes/crystals/token_component_crystal_red.xml" },
    { name = "token_component_crystal_yellow_xml", filename = "/scenes/crystals/token_component_crystal_yellow.xml" },
    { name = "token_component_crystal_purple_xml", filename = "/scenes/crystals/token_component_crystal_purple.xml" },
    { name = "token_component_crystal_white_xml", filename = "/scenes/crystals/token_component_crystal_white.xml" },
    { name = "crystals_bar_xml", filename = "/scenes/crystals/crystals_bar.xml" },
    { name = "crystals_multiplier_popup_x2_xml", filename = "/scenes/crystals/crystals_multiplier_popup_x2.xml" },
    { name = "crystals_multiplier_popup_x3_xml", filename = "/scenes/crystals/crystals_multiplier_popup_x3.xml" },
    { name = "crystals_multiplier_popup_x4_xml", filename = "/scenes/crystals/crystals_multiplier_popup_x4.xml" },
    { name = "crystals_multiplier_popup_x5_xml", filename = "/scenes/crystals/crystals_multiplier_popup_x5.xml" },
    { name = "crystals_multiplier_popup_x6_xml", filename = "/scenes/crystals/crystals_multiplier_popup_x6.xml" },
}
