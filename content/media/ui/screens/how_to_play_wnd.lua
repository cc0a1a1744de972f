-- How to play: a book of pages with previous and next buttons; each page
-- button holds the actual button "btn".
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

-- The arrow is drawn by the button itself, so that a button disabled at the
-- first or the last page is seen to be out of use.
local function pageButton(id, x, command, arrow)
    return {
        id = id, class = "UIWidget", position = { x, 555 }, initialState = "onIdle", states = { shown(id) }, modal = 0,
        childs = {
            { id = "btn", class = "UIButton", position = { 0, 0 }, customClientRect = { 0, 0, 48, 48 },
              initialState = "onIdle",
              states = {
                  { id = "onIdle", propertyChanges = {
                      { target = "btn", property = "transparency", value = 1 },
                      { target = "arrow", property = "transparency", value = 1 } } },
                  { id = "onDisable", propertyChanges = {
                      { target = "arrow", property = "transparency", value = 0.2 } } },
              },
              childs = {
                  { id = "arrow", class = "UISprite", position = { 0, 0 }, imagename = "scene_sprites_lua",
                    tablename = arrow, notSelecting = 1, initialState = "onIdle", states = { shown("arrow") } },
              } },
        },
        events = { { element = "btn", slot = "clicked", command = command } },
    }
end

HowToPlayWnd = {
    id = "HowToPlayWnd", class = "UISceneNode", scene = "how_to_play_scene_xml", initialState = "onHide",
    states = { shown("HowToPlayWnd") },
    childs = {
        pageButton("open_prev_page_btn", 252, "openPrevPage", "PageArrowLeft"),
        pageButton("open_next_page_btn", 722, "openNextPage", "PageArrowRight"),
        { id = "btn_close", class = "UIButton", position = { 724, 158 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
    },
    events = {
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
