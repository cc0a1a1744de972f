-- Level play: the in-game panel and the level's windows (menu, finished,
-- failed, questions and messages, the darkening under them), the start and
-- end scenes of a level and the game state's start-up level.
name = "default"
filelist = {
    { name = "ingame_ui", filename = "/ui/ingame_ui.lua" },
    { name = "level_start_animation_xml", filename = "/scenes/level/level_start_animation.xml" },
    { name = "level_complete_xml", filename = "/scenes/level/level_complete.xml" },
    { name = "classic_mode_dummy_panel_xml", filename = "/scenes/level/classic_mode_dummy_panel.xml" },
    { name = "super_mode_bar_xml", filename = "/scenes/level/super_mode_bar.xml" },
    { name = "super_mode_popup_text_xml", filename = "/scenes/level/super_mode_popup_text.xml" },
    { name = "super_double_mode_popup_text_xml", filename = "/scenes/level/super_double_mode_popup_text.xml" },
    { name = "game_state_debug_xml", filename = "/config/game_state_debug.xml" },
    { name = "ingame_ui_scene_xml", filename = "/scenes/windows/ingame_ui_scene.xml" },
    { name = "ingame_menu_ui", filename = "/ui/windows/ingame_menu.lua" },
    { name = "ingame_menu_scene_xml", filename = "/scenes/windows/ingame_menu_scene.xml" },
    { name = "finish_level_ui_ui", filename = "/ui/windows/finish_level_ui.lua" },
    { name = "finish_level_scene_xml", filename = "/scenes/windows/finish_level_scene.xml" },
    { name = "level_failed_ui_ui", filename = "/ui/windows/level_failed_ui.lua" },
    { name = "level_failed_scene_xml", filename = "/scenes/windows/level_failed_scene.xml" },
    { name = "time_is_up_xml", filename = "/scenes/windows/time_is_up.xml" },
    { name = "close_level_question_wnd_ui", filename = "/ui/windows/close_level_question_wnd.lua" },
    { name = "close_level_question_scene_xml", filename = "/scenes/windows/close_level_question_scene.xml" },
    { name = "confirm_wnd_ui", filename = "/ui/windows/confirm_wnd.lua" },
    { name = "confirm_wnd_scene_xml", filename = "/scenes/windows/confirm_wnd_scene.xml" },
    { name = "message_wnd_ui", filename = "/ui/windows/message_wnd.lua" },
    { name = "message_wnd_scene_xml", filename = "/scenes/windows/message_wnd_scene.xml" },
    { name = "modal_ui_shader_scene_xml", filename = "/scenes/windows/modal_ui_shader_scene.xml" },
}
