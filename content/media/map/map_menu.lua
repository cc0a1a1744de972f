-- The map menu: options, back to the main menu, close.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

MapMenu = {
    id = "MapMenu", class = "UISceneNode", scene = "map_menu_scene_xml", states = shown("MapMenu"), initialState = "onHide",
    childs = {
        { id = "btn_options", class = "UIButton", states = shown("btn_options"), position = { 452, 290 }, customClientRect = { 0, 0, 120, 48 } },
        { id = "btn_main_menu", class = "UIButton", states = shown("btn_main_menu"), position = { 452, 380 }, customClientRect = { 0, 0, 120, 48 } },
        { id = "btn_close", class = "UIButton", states = shown("btn_close"), position = { 616, 208 }, customClientRect = { 0, 0, 80, 32 } },
    },
    events = {
        { element = "btn_options", slot = "clicked", command = "btnOptionsClick" },
        { element = "btn_main_menu", slot = "clicked", command = "btnMainMenuClick" },
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
