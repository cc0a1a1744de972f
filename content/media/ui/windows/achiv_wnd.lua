-- The achievements: three filter boxes over the scrolling list, and close.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

local function box(id, x)
    return { id = id, class = "UIButton", states = shown(id), position = { x, 226 }, customClientRect = { 0, 0, 170, 36 } }
end

AchivWnd = {
    id = "AchivWnd", class = "UISceneNode", states = shown("AchivWnd"), scene = "achiv_wnd_scene_xml", initialState = "onHide",
    childs = {
        box("btn_all", 252),
        box("btn_completed", 432),
        box("btn_uncompleted", 612),
        { id = "btn_close", class = "UIButton", states = shown("btn_close"), position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 } },
    },
    events = {
        { element = "btn_all", slot = "clicked", command = "onCheckboxClick:0" },
        { element = "btn_completed", slot = "clicked", command = "onCheckboxClick:1" },
        { element = "btn_uncompleted", slot = "clicked", command = "onCheckboxClick:2" },
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
