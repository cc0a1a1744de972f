-- A name window: the player types a name into "textedit", OK takes it.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

ProfileNameEditWindow = {
    id = "ProfileNameEditWindow", class = "UISceneNode", scene = "profile_name_scene_xml", initialState = "onHide",
    states = { shown("ProfileNameEditWindow") },
    childs = {
        { id = "textedit", class = "UITextEdit", position = { 512, 326 }, maxLength = 10, filterSpecialCharacters = 1,
          fontPreset = "font_presets_lua:title", modal = 0, initialState = "onIdle", states = { shown("textedit") } },
        { id = "btn_ok", class = "UIButton", position = { 452, 560 }, customClientRect = { 0, 0, 120, 60 },
          initialState = "onIdle", states = { shown("btn_ok") } },
        { id = "btn_close", class = "UIButton", position = { 724, 238 }, customClientRect = { 0, 0, 80, 32 },
          initialState = "onIdle", states = { shown("btn_close") } },
    },
    events = {
        { element = "textedit", slot = "textEntered", command = "profileNameEdit_btnOKClick" },
        { element = "btn_ok", slot = "clicked", command = "profileNameEdit_btnOKClick" },
        { element = "btn_close", slot = "clicked", command = "profileNameEdit_btnCloseClick" },
    },
}
