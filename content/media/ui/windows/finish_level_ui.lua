-- The window after a won level; a click outside it continues as well.
FinishLevelWnd = {
    id = "FinishLevelWnd", class = "UISceneNode", scene = "finish_level_scene_xml",
    components = { { class = "HideCallbackComponent" } },
    childs = {
        { id = "btn_continue", class = "UIButton", position = { 652, 540 }, size = { 120, 60 } },
    },
    events = {
        { element = "btn_continue", slot = "clicked", command = "btnContinuePressed" },
    },
}
