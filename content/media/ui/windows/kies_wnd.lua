-- The keys the player has collected.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

KiesWnd = {
    id = "KiesWnd", class = "UISceneNode", states = shown("KiesWnd"), scene = "kies_wnd_scene_xml", initialState = "onHide",
    childs = {
        { id = "btn_close", class = "UIButton", states = shown("btn_close"), position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 } },
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnClosePressed" },
    },
}
