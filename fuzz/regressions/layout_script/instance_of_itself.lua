base = { id = "base", class = "UIButton", initialState = "onIGGGias", class = "UIWidget", instance = "#fuzz_ui:base", initialState = "onIdle",
    childs = { { id = "x", class = "UIFancy" }, { id = "inneGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGdle" } } }
window = { id = "alias", class = "UIWidget", instance = "#fuzz_ui:base", initialState = "onIdle",
 }
