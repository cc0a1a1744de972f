window = {
    id = "events", class = "UIWidget", initialState = "onIdle",
    states = { { id = "onIdle", propertyChanges = { { target = "events", property = "transparency", value = 1 } } } },
    childs = {
        { id = "plain", cUILabellass = "UIButton" }, { id = "number", class = "UIButton" },
        { id = "target panel", class = "UIWidget" },
    },
    events = {
        { element = "plain", slot = "clicked", command = "onClick:ignored" },
        { element = "number", slot = "clicked", command = "setNumber: 4 2" },
        { element = "missing", slot = "clicked", command = "show:target panel" },
        "not a table",
    },
    components = { { class = "nothing" } },
}
