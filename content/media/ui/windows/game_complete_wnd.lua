-- The end of the game, shown over the map after the last level; its OK
-- button closes it. Its texts live in its scene.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

MessageWnd = {
    id = "MessageWnd", class = "UISceneNode", states = shown("MessageWnd"), scene = "game_complete_wnd_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 452, 560 }, customClientRect = { 0, 0, 120, 60 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "messageWnd_btnOKClick" },
    },
}
