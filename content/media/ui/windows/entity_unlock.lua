-- What a won level unlocked; OK or a click outside it hands the unlocks to the map.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

EntityUnlockWnd = {
    id = "EntityUnlockWnd", class = "UISceneNode", states = shown("EntityUnlockWnd"), scene = "entity_unlock_scene_xml", initialState = "onHide",
    components = { { class = "HideCallbackComponent" } },
    childs = {
        { id = "btn_ok", class = "UIButton", states = shown("btn_ok"), position = { 452, 469 }, customClientRect = { 0, 0, 120, 60 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "btnOkPressed" },
    },
}
