-- The options window: the scene draws the panel, the sliders and the button
-- faces; the widgets here take the clicks. Each check box is a holder with the
-- actual box "btn", whose "mark" child shows while it is ticked.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

local function button(id, x, y, w, h)
    return { id = id, class = "UIButton", position = { x, y }, customClientRect = { 0, 0, w, h },
             initialState = "onIdle", states = { shown(id) } }
end

local function checkBox(id, x, y)
    return {
        id = id, class = "UIWidget", position = { x, y }, initialState = "onIdle", states = { shown(id) }, modal = 0,
        childs = {
            { id = "btn", class = "UICheckBox", position = { 0, 0 }, customClientRect = { 0, 0, 32, 32 },
              thumb = "mark", initialState = "onIdle", states = { shown("btn") },
              childs = {
                  { id = "mark", class = "UISprite", position = { 4, 4 }, imagename = "scene_sprites_lua",
                    tablename = "CheckMark", initialState = "onIdle", states = { shown("mark") } },
              } },
        },
    }
end

OptionsWnd = {
    id = "OptionsWnd", class = "UISceneNode", scene = "options_wnd_scene_xml", initialState = "onHide",
    states = { shown("OptionsWnd") },
    childs = {
        checkBox("full_screen_checkbox", 262, 360),
        checkBox("custom_cursor_checkbox", 262, 410),
        button("btn_ok", 452, 470, 120, 60),
        button("btn_to_main_menu", 412, 544, 200, 44),
        button("btn_to_map", 412, 544, 200, 44),
        button("btn_close", 724, 158, 80, 32),
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnClosePressed" },
        { element = "btn_ok", slot = "clicked", command = "btnOKPressed" },
        { element = "btn_to_main_menu", slot = "clicked", command = "btnToMainMenuPressed" },
        { element = "btn_to_map", slot = "clicked", command = "btnToMapPressed" },
    },
}
