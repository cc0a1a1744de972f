-- The start-level window: the scene draws it; plain buttons over the scene's
-- buttons take the clicks.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

StartLevelWnd = {
    id = "StartLevelWnd", class = "UISceneNode", scene = "start_level_scene_xml", initialState = "onIdle",
    states = { shown("StartLevelWnd") },
    childs = {
        { id = "btn_play", class = "UIButton", position = { 652, 548 }, customClientRect = { 0, 0, 120, 60 },
          initialState = "onIdle", states = { shown("btn_play") } },
        { id = "btn_close", class = "UIButton", position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
        { id = "btn_select_booster_1", class = "UIButton", position = { 236, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_1") } },
        { id = "btn_select_booster_2", class = "UIButton", position = { 316, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_2") } },
        { id = "btn_select_booster_3", class = "UIButton", position = { 396, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_3") } },
        { id = "btn_select_booster_4", class = "UIButton", position = { 476, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_4") } },
        { id = "btn_select_booster_5", class = "UIButton", position = { 556, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_5") } },
        { id = "btn_select_booster_6", class = "UIButton", position = { 636, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_6") } },
        { id = "btn_select_booster_7", class = "UIButton", position = { 716, 300 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_select_booster_7") } },
        { id = "btn_deselect_0", class = "UIButton", position = { 362, 458 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_deselect_0") } },
        { id = "btn_deselect_1", class = "UIButton", position = { 462, 458 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_deselect_1") } },
        { id = "btn_deselect_2", class = "UIButton", position = { 562, 458 }, customClientRect = { 0, 0, 64, 64 },
          initialState = "onIdle", states = { shown("btn_deselect_2") } },
    },
    events = {
        { element = "btn_play", slot = "clicked", command = "btnPlayPressed" },
        { element = "btn_close", slot = "clicked", command = "btnClosePressed" },
        { element = "btn_select_booster_1", slot = "clicked", command = "btnSelectBooster:0" },
        { element = "btn_select_booster_2", slot = "clicked", command = "btnSelectBooster:1" },
        { element = "btn_select_booster_3", slot = "clicked", command = "btnSelectBooster:2" },
        { element = "btn_select_booster_4", slot = "clicked", command = "btnSelectBooster:3" },
        { element = "btn_select_booster_5", slot = "clicked", command = "btnSelectBooster:4" },
        { element = "btn_select_booster_6", slot = "clicked", command = "btnSelectBooster:5" },
        { element = "btn_select_booster_7", slot = "clicked", command = "btnSelectBooster:6" },
        { element = "btn_deselect_0", slot = "clicked", command = "btnDeelectBooster:0" },
        { element = "btn_deselect_1", slot = "clicked", command = "btnDeelectBooster:1" },
        { element = "btn_deselect_2", slot = "clicked", command = "btnDeelectBooster:2" },
    },
}
