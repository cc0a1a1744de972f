-- The main menu: the scene draws it; plain buttons over the scene's buttons
-- take the clicks. Not modal: the windows it opens go over it.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

local function button(id, y)
    return { id = id, class = "UIButton", position = { 392, y }, customClientRect = { 0, 0, 240, 56 },
             initialState = "onIdle", states = { shown(id) } }
end

MainMenu = {
    id = "MainMenu", class = "UISceneNode", scene = "main_menu_scene_xml", initialState = "onIdle", modal = 0,
    states = { shown("MainMenu") },
    childs = {
        button("btn_play", 300),
        button("btn_options", 370),
        button("btn_profiles", 440),
        button("btn_how_to_play", 510),
        button("btn_authors", 580),
        button("btn_exit", 650),
    },
    events = {
        { element = "btn_play", slot = "clicked", command = "playPushed" },
        { element = "btn_options", slot = "clicked", command = "optionsPushed" },
        { element = "btn_profiles", slot = "clicked", command = "profilesPushed" },
        { element = "btn_how_to_play", slot = "clicked", command = "howToPlayPushed" },
        { element = "btn_authors", slot = "clicked", command = "authorsPushed" },
        { element = "btn_exit", slot = "clicked", command = "exitPushed" },
    },
}
