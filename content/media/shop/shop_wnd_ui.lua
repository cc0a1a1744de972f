-- The shop window: the scene draws it; a button over each slot's upgrade
-- picture buys the next level of that slot's upgrade.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

local function slot(number, index, x, y)
    return {
        id = "slot" .. number .. "_btn", class = "UIWidget", position = { 0, 0 },
        childs = {
            { id = "btn", class = "UIButton", position = { x, y }, customClientRect = { 0, 0, 48, 28 },
              initialState = "onIdle", states = { shown("btn") } },
        },
        events = { { element = "btn", slot = "clicked", command = "btnUpgradeClick:" .. index } },
    }
end

ShopWnd = {
    id = "ShopWnd", class = "UISceneNode", scene = "shop_wnd_scene_xml", initialState = "onIdle",
    states = { shown("ShopWnd") },
    childs = {
        { id = "btn_close", class = "UIButton", position = { 812, 92 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
        slot(1, 0, 592, 450),
        slot(2, 1, 592, 560),
        slot(3, 2, 212, 230),
        slot(4, 3, 212, 340),
        slot(5, 4, 212, 450),
        slot(6, 5, 782, 230),
        slot(7, 6, 212, 560),
        slot(8, 7, 782, 340),
        slot(9, 8, 402, 230),
        slot(10, 9, 402, 340),
        slot(11, 10, 782, 450),
        slot(12, 11, 782, 560),
        slot(13, 12, 402, 450),
        slot(14, 13, 402, 560),
        slot(15, 14, 592, 230),
        slot(16, 15, 592, 340),
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
