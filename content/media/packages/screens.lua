-- The screens around the levels: intro, main menu, credits, how to play and
-- the profile windows, in the package "default".
name = "default"
filelist = {
    { name = "intro_xml", filename = "/scenes/screens/intro.xml" },
    { name = "main_menu_ui", filename = "/ui/screens/main_menu.lua" },
    { name = "main_menu_scene_xml", filename = "/scenes/screens/main_menu_scene.xml" },
    { name = "authors_wnd_ui", filename = "/ui/screens/authors_wnd.lua" },
    { name = "authors_wnd_scene_xml", filename = "/scenes/screens/authors_wnd_scene.xml" },
    { name = "how_to_play_wnd_ui", filename = "/ui/screens/how_to_play_wnd.lua" },
    { name = "how_to_play_scene_xml", filename = "/scenes/screens/how_to_play_scene.xml" },
}
