-- The demo levels: level files ("LevelInfo") the level loader reads by name.
name = "default"
filelist = {
    { name = "demo_level_score_xml", filename = "/levels/demo_score.xml" },
    { name = "demo_level_holes_xml", filename = "/levels/demo_holes.xml" },
    { name = "demo_level_moves_xml", filename = "/levels/demo_moves.xml" },
    { name = "demo_level_elements_xml", filename = "/levels/demo_elements.xml" },
    -- One level for each plain level mode.
    { name = "demo_level_classic_xml", filename = "/levels/demo_classic.xml" },
    { name = "demo_level_exploration_xml", filename = "/levels/demo_exploration.xml" },
    { name = "demo_level_stack_xml", filename = "/levels/demo_stack.xml" },
    { name = "demo_level_stack_alt_xml", filename = "/levels/demo_stack_alt.xml" },
    { name = "demo_level_endless_xml", filename = "/levels/demo_endless.xml" },
    { name = "demo_level_large_xml", filename = "/levels/demo_large.xml" },
}
