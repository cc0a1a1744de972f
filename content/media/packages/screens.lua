-- The screens around the levels: intro, main menu, credits, how to play and
-- the profile and options windows and the slot machine, in the package "default".
name = "default"
filelist = {
    { name = "intro_xml", filename = "/scenes/screens/intro.xml" },
    { name = "main_menu_ui", filename = "/ui/screens/main_menu.lua" },
    { name = "main_menu_scene_xml", filename = "/scenes/screens/main_menu_scene.xml" },
    { name = "authors_wnd_ui", filename = "/ui/screens/authors_wnd.lua" },
    { name = "authors_wnd_scene_xml", filename = "/scenes/screens/authors_wnd_scene.xml" },
    { name = "how_to_play_wnd_ui", filename = "/ui/screens/how_to_play_wnd.lua" },
    { name = "how_to_play_scene_xml", filename = "/scenes/screens/how_to_play_scene.xml" },
    { name = "first_profile_name_edit_wnd_ui", filename = "/ui/screens/first_profile_name_edit_wnd.lua" },
    { name = "first_profile_name_scene_xml", filename = "/scenes/screens/first_profile_name_scene.xml" },
    { name = "profile_name_edit_wnd_ui", filename = "/ui/screens/profile_name_edit_wnd.lua" },
    { name = "profile_name_scene_xml", filename = "/scenes/screens/profile_name_scene.xml" },
    { name = "user_dialog_ui", filename = "/ui/screens/user_dialog.lua" },
    { name = "user_dialog_scene_xml", filename = "/scenes/screens/user_dialog_scene.xml" },
    { name = "options_wnd_ui", filename = "/ui/screens/options_wnd.lua" },
    { name = "options_wnd_scene_xml", filename = "/scenes/screens/options_wnd_scene.xml" },
    { name = "slot_machine_ui", filename = "/ui/screens/slot_machine.lua" },
    { name = "slot_machine_scene_xml", filename = "/scenes/screens/slot_machine_scene.xml" },
    { name = "slot_machine_config_xml", filename = "/config/slot_machine_config.xml" },
}
