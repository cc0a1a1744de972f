-- The arrows at the map's edges; the map places them and shows each while
-- the mouse is near its edge, and tests the mouse against the arrow itself.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

RightScrollButton = {
    id = "RightScrollButton", class = "UISceneNode", scene = "scroll_button_scene_xml", modal = 0, notSelecting = 1,
    states = shown("RightScrollButton"), initialState = "onIdle",
}

LeftScrollButton = {
    id = "LeftScrollButton", class = "UISceneNode", scene = "scroll_button_scene_xml", modal = 0, notSelecting = 1,
    states = shown("LeftScrollButton"), initialState = "onIdle",
}
