-- The credits window: the scene rolls the names; one close button.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

AuthorsWnd = {
    id = "AuthorsWnd", class = "UISceneNode", scene = "authors_wnd_scene_xml", initialState = "onIdle",
    states = { shown("AuthorsWnd") },
    childs = {
        { id = "btn_close", class = "UIButton", position = { 912, 24 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
