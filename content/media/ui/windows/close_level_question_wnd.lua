-- Whether to leave the level, asked from the options window inside a level.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

CloseLevelWnd = {
    id = "CloseLevelWnd", class = "UISceneNode", states = shown("CloseLevelWnd"), scene = "close_level_question_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 452, 560 }, customClientRect = { 0, 0, 120, 60 } },
        { id = "btn_close", class = "UIButton", states = shown("btn_close"), position = { 724, 238 }, customClientRect = { 0, 0, 80, 32 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "btnOKClick" },
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
