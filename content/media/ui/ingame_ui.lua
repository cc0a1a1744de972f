-- The panel over a level: goals, timer, score, the additional goal, the menu
-- button and the three booster buttons, all in the column left of the board
-- (which starts at x = 144). The level draws it itself between its layers;
-- it takes no input from the windows above it.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

InGameUI = {
    id = "InGameUI", class = "UISceneNode", states = shown("InGameUI"), scene = "ingame_ui_scene_xml", modal = 0,
    childs = {
        { id = "btn_menu", class = "UIButton", states = shown("btn_menu"), text = "MENU", font = "font2_fnt", position = { 8, 716 }, size = { 128, 40 } },
        { id = "booster_0_btn", class = "UIButton", states = shown("booster_0_btn"), position = { 8, 600 }, size = { 40, 40 } },
        { id = "booster_1_btn", class = "UIButton", states = shown("booster_1_btn"), position = { 52, 600 }, size = { 40, 40 } },
        { id = "booster_2_btn", class = "UIButton", states = shown("booster_2_btn"), position = { 96, 600 }, size = { 40, 40 } },
    },
    events = {
        { element = "btn_menu", slot = "clicked", command = "menuClick" },
        { element = "booster_0_btn", slot = "clicked", command = "boosterBtnClick:0" },
        { element = "booster_1_btn", slot = "clicked", command = "boosterBtnClick:1" },
        { element = "booster_2_btn", slot = "clicked", command = "boosterBtnClick:2" },
    },
}
