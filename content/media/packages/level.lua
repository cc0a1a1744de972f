-- Level play: the in-game panel's layout and the game state's start-up level.
name = "default"
filelist = {
    { name = "ingame_ui", filename = "/ui/ingame_ui.lua" },
    { name = "game_state_debug_xml", filename = "/config/game_state_debug.xml" },
}
