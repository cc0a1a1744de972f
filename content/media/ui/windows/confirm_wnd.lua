-- A yes/no question; its owner sets the title and the text.
ConfirnWnd = {
    id = "ConfirnWnd", class = "UISceneNode", scene = "confirm_wnd_scene_xml",
    childs = {
        { id = "btn_ok", class = "UIButton", position = { 452, 560 }, size = { 120, 60 } },
        { id = "btn_close", class = "UIButton", position = { 772, 238 }, size = { 32, 32 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "confirmWnd_btnOKClick" },
        { element = "btn_close", slot = "clicked", command = "confirmWnd_btnCloseClick" },
    },
}
