-- The window of a tutorial lesson: a text and one OK button that ends the
-- lesson ("btnClick" is bound while the window is built).
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

LessonWnd = {
    id = "LessonWnd", class = "UISceneNode", states = shown("LessonWnd"), scene = "lesson_wnd_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 452, 470 }, customClientRect = { 0, 0, 120, 60 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "btnClick" },
    },
}
