-- The bars over the map: the menu button on top, the shop, slot machine and
-- achievements below, the keys panel at the bottom right. The map stays
-- playable under it.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

-- The root has no area of its own: only its buttons take the mouse, and the
-- map gets every press elsewhere.
MapInterface = {
    id = "MapInterface", class = "UIWidget", modal = 0,
    states = shown("MapInterface"), initialState = "onIdle",
    childs = {
        { id = "bars", class = "UISceneNode", scene = "map_interface_scene_xml", notSelecting = 1,
          states = shown("bars"), initialState = "onIdle" },
        { id = "btn_menu", class = "UIButton", states = shown("btn_menu"), position = { 884, 4 }, customClientRect = { 0, 0, 120, 48 } },
        { id = "btn_shop", class = "UIButton", states = shown("btn_shop"), position = { 170, 716 }, customClientRect = { 0, 0, 156, 48 } },
        { id = "btn_slot_machine", class = "UIButton", states = shown("btn_slot_machine"), position = { 350, 716 }, customClientRect = { 0, 0, 156, 48 } },
        { id = "btn_achievements", class = "UIButton", states = shown("btn_achievements"), position = { 530, 716 }, customClientRect = { 0, 0, 156, 48 } },
        { id = "btn_keys", class = "UIButton", states = shown("btn_keys"), position = { 760, 716 }, customClientRect = { 0, 0, 220, 44 } },
    },
    events = {
        { element = "btn_menu", slot = "clicked", command = "btnMenuClick" },
        { element = "btn_shop", slot = "clicked", command = "btnShopClick" },
        { element = "btn_slot_machine", slot = "clicked", command = "btnSlotMachineClick" },
        { element = "btn_achievements", slot = "clicked", command = "btnAchivmentsClick" },
        { element = "btn_keys", slot = "clicked", command = "btnKiesClick" },
    },
}
