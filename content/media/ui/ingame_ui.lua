-- The panel over a level: goals, timer, score, the additional goal, the menu
-- button and the three booster buttons, all in the column left of the board
-- (which starts at x = 144). The level draws it itself between its layers;
-- it takes no input from the windows above it.
local function shown(target)
    return { { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } } }
end

-- A slot of the booster bar draws the icon of the booster in it; the button
-- inside takes the click.
local function booster(slot, x)
    local id = "booster_" .. slot .. "_btn"
    return {
        id = id, class = "UISceneNode", scene = "ingame_booster_slot_scene_xml", modal = 0,
        states = shown(id), position = { x, 600 }, size = { 44, 44 },
        childs = {
            { id = "btn", class = "UIButton", states = shown("btn"), position = { -4, -4 }, customClientRect = { 0, 0, 48, 48 } },
        },
        events = {
            { element = "btn", slot = "clicked", command = "boosterBtnClick:" .. slot },
        },
    }
end

InGameUI = {
    id = "InGameUI", class = "UISceneNode", states = shown("InGameUI"), scene = "ingame_ui_scene_xml", modal = 0,
    childs = {
        -- The caption is laid out in "size"; the click is taken in customClientRect.
        { id = "btn_menu", class = "UIButton", states = shown("btn_menu"), text = "MENU", font = "font2_fnt", position = { 8, 716 },
          size = { 128, 40 }, customClientRect = { 0, 0, 128, 40 } },
        booster(0, 6), booster(1, 52), booster(2, 98),
    },
    events = {
        { element = "btn_menu", slot = "clicked", command = "menuClick" },
    },
}
