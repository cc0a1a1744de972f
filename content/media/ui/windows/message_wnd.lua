-- A message with one OK button; its owner sets the text and draws it.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

MessageWnd = {
    id = "MessageWnd", class = "UISceneNode", states = shown("MessageWnd"), scene = "message_wnd_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 452, 560 }, customClientRect = { 0, 0, 120, 60 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "messageWnd_btnOKClick" },
    },
}
