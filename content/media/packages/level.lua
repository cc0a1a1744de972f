-- Level play: the in-game panel's layout, the start and end scenes of a
-- level and the game state's start-up level.
name = "default"
filelist = {
    { name = "ingame_ui", filename = "/ui/ingame_ui.lua" },
    { name = "level_start_animation_xml", filename = "/scenes/level/level_start_animation.xml" },
    { name = "level_complete_xml", filename = "/scenes/level/level_complete.xml" },
    { name = "classic_mode_dummy_panel_xml", filename = "/scenes/level/classic_mode_dummy_panel.xml" },
    { name = "game_state_debug_xml", filename = "/config/game_state_debug.xml" },
}
