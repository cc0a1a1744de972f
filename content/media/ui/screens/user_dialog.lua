-- The profile dialog: the list of players and its buttons. The dialog puts
-- the list over its scene's "scroll_area" every frame.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

local function button(id, x, y, w, h)
    return { id = id, class = "UIButton", position = { x, y }, customClientRect = { 0, 0, w, h },
             initialState = "onIdle", states = { shown(id) } }
end

UserDialog = {
    id = "UserDialog", class = "UISceneNode", scene = "user_dialog_scene_xml", initialState = "onHide",
    states = { shown("UserDialog") },
    childs = {
        { id = "progressbar", class = "UIProgressBar", position = { 712, 222 }, modal = 0,
          initialState = "onIdle", states = { shown("progressbar") } },
        { id = "userList", class = "UIListView", position = { 292, 222 }, size = { 400, 230 },
          progressBar = "progressbar", orientation = "vertical", lineHeight = 32,
          fontPreset = "font_presets_lua:title", selectionImagename = "scene_sprites_lua",
          selectionTablename = "ListSelection", modal = 0, initialState = "onIdle", states = { shown("userList") } },
        button("btn_create", 232, 536, 240, 56),
        button("btn_delete", 552, 536, 240, 56),
        button("btn_ok", 452, 462, 120, 60),
        button("btn_close", 724, 158, 80, 32),
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "userDialog_btnExitClicked" },
        { element = "btn_create", slot = "clicked", command = "userDialog_btnCreateClicked" },
        { element = "btn_delete", slot = "clicked", command = "userDialog_btnDeleteClicked" },
        { element = "btn_ok", slot = "clicked", command = "userDialog_btnOkClicked" },
    },
}
