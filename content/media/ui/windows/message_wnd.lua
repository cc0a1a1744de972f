-- A message with one OK button; its owner sets the text and draws it.
MessageWnd = {
    id = "MessageWnd", class = "UISceneNode", scene = "message_wnd_scene_xml",
    childs = {
        { id = "btn_ok", class = "UIButton", position = { 452, 560 }, size = { 120, 60 } },
    },
    events = {
        { element = "btn_ok", slot = "clicked", command = "messageWnd_btnOKClick" },
    },
}
