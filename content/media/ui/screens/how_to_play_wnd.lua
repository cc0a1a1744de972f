-- How to play: a book of pages with previous and next buttons; each page
-- button holds the actual button "btn".
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

local function pageButton(id, x, command)
    return {
        id = id, class = "UIWidget", position = { x, 555 }, initialState = "onIdle", states = { shown(id) }, modal = 0,
        childs = {
            { id = "btn", class = "UIButton", position = { 0, 0 }, customClientRect = { 0, 0, 48, 48 },
              initialState = "onIdle", states = { shown("btn") } },
        },
        events = { { element = "btn", slot = "clicked", command = command } },
    }
end

HowToPlayWnd = {
    id = "HowToPlayWnd", class = "UISceneNode", scene = "how_to_play_scene_xml", initialState = "onHide",
    states = { shown("HowToPlayWnd") },
    childs = {
        pageButton("open_prev_page_btn", 252, "openPrevPage"),
        pageButton("open_next_page_btn", 722, "openNextPage"),
        { id = "btn_close", class = "UIButton", position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
