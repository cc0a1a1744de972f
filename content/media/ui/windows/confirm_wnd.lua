-- A yes/no question; its owner sets the title and the text. OK answers yes,
-- the close button beside it is the Cancel that answers no.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

ConfirnWnd = {
    id = "ConfirnWnd", class = "UISceneNode", states = shown("ConfirnWnd"), scene = "confirm_wnd_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 332, 560 }, customClientRect = { 0, 0, 120, 60 } },
        { id = "btn_close", class = "UIButton", states = shown("btn_close"), position = { 572, 560 }, customClientRect = { 0, 0, 120, 60 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "confirmWnd_btnOKClick" },
        { element = "btn_close", slot = "clicked", command = "confirmWnd_btnCloseClick" },
    },
}
