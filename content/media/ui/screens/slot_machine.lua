-- The slot machine window: the scene draws everything; clicks on the drum,
-- the lever and the handle are read by the machine itself. Only the close
-- button is a widget.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

SlotMachine = {
    id = "SlotMachine", class = "UISceneNode", scene = "slot_machine_scene_xml", initialState = "onHide",
    states = { shown("SlotMachine") },
    childs = {
        { id = "btn_close", class = "UIButton", position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
