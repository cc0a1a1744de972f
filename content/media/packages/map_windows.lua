-- The windows of the map and the options: achievements, entity unlock,
-- keys and information, in the package "default".
name = "default"
filelist = {
    { name = "entity_unlock_ui", filename = "/ui/windows/entity_unlock.lua" },
    { name = "entity_unlock_scene_xml", filename = "/scenes/windows/entity_unlock_scene.xml" },
    { name = "kies_wnd_ui", filename = "/ui/windows/kies_wnd.lua" },
    { name = "kies_wnd_scene_xml", filename = "/scenes/windows/kies_wnd_scene.xml" },
    { name = "achiv_wnd_ui_ui", filename = "/ui/windows/achiv_wnd.lua" },
    { name = "achiv_wnd_scene_xml", filename = "/scenes/windows/achiv_wnd_scene.xml" },
    { name = "achiv_item_scene_xml", filename = "/scenes/windows/achiv_item_scene.xml" },
    { name = "achiv_reward_wnd_ui", filename = "/ui/windows/achiv_reward_wnd.lua" },
    { name = "achiv_reward_wnd_scene_xml", filename = "/scenes/windows/achiv_reward_wnd_scene.xml" },
    { name = "info_wnd_ui", filename = "/ui/windows/info_wnd.lua" },
    { name = "info_wnd_scene_xml", filename = "/scenes/windows/info_wnd_scene.xml" },
}
