-- The pause menu of a level: back to the map, options, restart and close.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

IngameMenu = {
    id = "IngameMenu", class = "UISceneNode", states = shown("IngameMenu"), scene = "ingame_menu_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_to_map", class = "UIButton", states = shown("btn_to_map"), position = { 452, 240 }, customClientRect = { 0, 0, 120, 60 } },
        { id = "btn_options", class = "UIButton", states = shown("btn_options"), position = { 452, 320 }, customClientRect = { 0, 0, 120, 60 } },
        { id = "btn_restart", class = "UIButton", states = shown("btn_restart"), position = { 452, 400 }, customClientRect = { 0, 0, 120, 60 } },
        { id = "btn_close", class = "UIButton", states = shown("btn_close"), position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 } },
    },
    events = {
        { element = "btn_to_map", slot = "clicked", command = "btnToMapPushed" },
        { element = "btn_options", slot = "clicked", command = "btnOptionsPushed" },
        { element = "btn_restart", slot = "clicked", command = "btnRestartPushed" },
        { element = "btn_close", slot = "clicked", command = "btnClosePushed" },
    },
}
