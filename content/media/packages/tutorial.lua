-- The tutorial: its lessons, their scenes, window and mask holes.
name = "default"
filelist = {
    { name = "tutorial_xml", filename = "/config/tutorial.xml" },
    { name = "mask_sprites", filename = "/sprites/mask_sprites.lua" },
    { name = "lesson_wnd_ui", filename = "/ui/windows/lesson_wnd.lua" },
    { name = "lesson_wnd_scene_xml", filename = "/scenes/tutorial/lesson_wnd.xml" },
    { name = "tutorial_map_scene_xml", filename = "/scenes/tutorial/map_first.xml" },
    { name = "tutorial_swap_scene_xml", filename = "/scenes/tutorial/swap.xml" },
    { name = "tutorial_booster_scene_xml", filename = "/scenes/tutorial/booster.xml" },
}
