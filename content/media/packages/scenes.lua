-- Scene files and the sprites they use, in the package "default".
name = "default"
filelist = {
    { name = "scene_sprites_lua", filename = "/scenes/scene_sprites.lua" },
    { name = "loading_screen_xml", filename = "/scenes/loading_screen.xml" },
    { name = "get_achiv_scene_xml", filename = "/scenes/get_achiv_scene.xml" },
    { name = "scene_demo_xml", filename = "/scenes/scene_demo.xml" },
    { name = "scene_demo_cameras_xml", filename = "/scenes/scene_demo_cameras.xml" },
    { name = "map_background_scene_xml", filename = "/map/map_room_1.xml" },
    { name = "tutorial_level_icon_xml", filename = "/map/level_icon.xml" },
    { name = "super_mega_fucking_map_config_xml", filename = "/map/map_config.xml" },
    { name = "start_level_scene_xml", filename = "/map/start_level_scene.xml" },
    { name = "start_level_ui_ui", filename = "/map/start_level_ui.lua" },
    { name = "shop_wnd_scene_xml", filename = "/shop/shop_wnd_scene.xml" },
    { name = "shop_wnd_ui", filename = "/shop/shop_wnd_ui.lua" },
    { name = "playerIcon_xml", filename = "/map/player_icon.xml" },
    { name = "scroll_buttons_ui", filename = "/map/scroll_buttons.lua" },
    { name = "scroll_button_scene_xml", filename = "/map/scroll_button_scene.xml" },
    { name = "map_interface_ui", filename = "/map/map_interface.lua" },
    { name = "map_interface_scene_xml", filename = "/map/map_interface_scene.xml" },
    { name = "map_menu_ui", filename = "/map/map_menu.lua" },
    { name = "map_menu_scene_xml", filename = "/map/map_menu_scene.xml" },
}
