-- Whether to leave the level, asked from the options window inside a level.
CloseLevelWnd = {
    id = "CloseLevelWnd", class = "UISceneNode", scene = "close_level_question_scene_xml",
    childs = {
        { id = "btn_ok", class = "UIButton", position = { 452, 560 }, size = { 120, 60 } },
        { id = "btn_close", class = "UIButton", position = { 772, 238 }, size = { 32, 32 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "btnOKClick" },
        { element = "btn_close", slot = "clicked", command = "btnCloseClick" },
    },
}
