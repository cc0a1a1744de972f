-- The panel over a level: its goals, the play time, the score and the place
-- of the booster buttons. The level draws it itself between its layers.
local function shown(target)
    return { id = "onIdle", propertyChanges = { { target = target, property = "transparency", value = 1 } } }
end

InGameUI = {
    id = "InGameUI", class = "UIWidget", modal = 0, initialState = "onIdle", states = { shown("InGameUI") },
    childs = {
        { id = "goals_caption", class = "UILabel", font = "font2_fnt", text = "GOAL", position = { 8, 24 }, size = { 140, 28 },
          states = { shown("goals_caption") } },
        { id = "goals", class = "UILabel", font = "font2_fnt", text = "", position = { 8, 56 }, size = { 140, 28 },
          states = { shown("goals") } },
        { id = "score_caption", class = "UILabel", font = "font2_fnt", text = "SCORE", position = { 8, 120 }, size = { 140, 28 },
          states = { shown("score_caption") } },
        { id = "score_value", class = "UILabel", font = "font2_fnt", text = "0", position = { 8, 152 }, size = { 140, 28 },
          states = { shown("score_value") } },
        { id = "timer_caption", class = "UILabel", font = "font2_fnt", text = "TIME", position = { 8, 216 }, size = { 140, 28 },
          states = { shown("timer_caption") } },
        { id = "timer", class = "UILabel", font = "font2_fnt", text = "0:00", position = { 8, 248 }, size = { 140, 28 },
          states = { shown("timer") } },
        { id = "booster_panel", class = "UIWidget", position = { 8, 600 }, size = { 140, 140 },
          states = { shown("booster_panel") } },
    },
}
