-- The pause menu of a level: back to the map, options, restart and close.
IngameMenu = {
    id = "IngameMenu", class = "UISceneNode", scene = "ingame_menu_scene_xml",
    childs = {
        { id = "btn_to_map", class = "UIButton", position = { 452, 240 }, size = { 120, 60 } },
        { id = "btn_options", class = "UIButton", position = { 452, 320 }, size = { 120, 60 } },
        { id = "btn_restart", class = "UIButton", position = { 452, 400 }, size = { 120, 60 } },
        { id = "btn_close", class = "UIButton", position = { 772, 158 }, size = { 32, 32 } },
    },
    events = {
        { element = "btn_to_map", slot = "clicked", command = "btnToMapPushed" },
        { element = "btn_options", slot = "clicked", command = "btnOptionsPushed" },
        { element = "btn_restart", slot = "clicked", command = "btnRestartPushed" },
        { element = "btn_close", slot = "clicked", command = "btnClosePushed" },
    },
}
