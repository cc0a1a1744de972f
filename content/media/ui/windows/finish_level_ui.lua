-- The window after a won level; a click outside it continues as well.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

FinishLevelWnd = {
    id = "FinishLevelWnd", class = "UISceneNode", states = shown("FinishLevelWnd"), scene = "finish_level_scene_xml", initialState = "onHide",
    components = { { class = "HideCallbackComponent" } },
    childs = {
        { id = "btn_continue", class = "UIButton", states = shown("btn_continue"), position = { 668, 396 }, customClientRect = { 0, 0, 120, 60 } },
    },
    events = {
        { element = "btn_continue", slot = "clicked", command = "btnContinuePressed" },
    },
}
