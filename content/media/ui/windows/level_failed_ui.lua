-- The window after a lost level, and the one after a level of an endless
-- mode (whatever its result), which says the level is over rather than lost;
-- a click outside either goes to the map.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

local function failedWindow(id, scene, top)
    return {
        id = id, class = "UISceneNode", states = shown(id), scene = scene, initialState = "onHide",
        components = { { class = "HideCallbackComponent" } },
        childs = {
            { id = "btn_to_map", class = "UIButton", states = shown("btn_to_map"), position = { 668, top }, customClientRect = { 0, 0, 120, 60 } },
            { id = "btn_restart", class = "UIButton", states = shown("btn_restart"), position = { 668, top + 70 }, customClientRect = { 0, 0, 120, 60 } },
        },
        events = {
            { element = "btn_to_map", slot = "clicked", command = "btnToMapPushed" },
            { element = "btn_restart", slot = "clicked", command = "btnRestartPushed" },
        },
    }
end

LevelFailedWnd = failedWindow("LevelFailedWnd", "level_failed_scene_xml", 272)
UnlimitedLevelFailedWnd = failedWindow("UnlimitedLevelFailedWnd", "level_over_scene_xml", 300)
