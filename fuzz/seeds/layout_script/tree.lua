local function idle(target) return { id = 'onIdle', propertyChanges = { { target = target, property = 'transparency', value = 1 } } } end
window = {
    id = "window", class = "UIWidget", position = {100, 50}, modal = 0, initialState = "onIdle",
    hideStateDuration = 0.5, states = { idle("window") },
    childs = {
        { id = "ok", class = "UIButton", position = {10, 20}, size = {80, 30}, text = "OK",
          childs = { { id = "icon", class = "UIWidget" } } },
        { id = "check", class = "UICheckBox", thumb = "mark", captionOrder = 0,
          childs = { { id = "mark", class = "UIWidget" } } },
        { id = "bar", class = "UIProgressBar", bar = "fill", lrOffsets = {5, 6}, orientation = 1,
          kinetic = 1, kineticSpeed = 3, step = 0.5, locked = 1, enabled = 0 },
        { id = "box", class = "UIWidget", customClientRect = {1, 2, 3, 4}, notSelecting = 1,
          processMessageReturnValue = 7, hideWidgetOnOutsideClick = 1 },
        { id = "label", class = "UILabel", text = "Hello", hAlign = 1, vAlign = 1 },
    },
}
