base = { id = "base", class = "UIButton", initialState = "onIdle", states = { { id = "onIdle" } } }
window = { id = "alias", class = "UIWidget", instance = "#fuzz_ui:base", initialState = "onIdle",
    childs = { { id = "x", class = "UIFancy" }, { id = "inner", class = "UIWidget", instance = "#fuzz_ui:base" } } }
