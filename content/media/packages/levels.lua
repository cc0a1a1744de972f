-- The demo levels: level files ("LevelInfo") the level loader reads by name.
name = "default"
filelist = {
    { name = "demo_level_score_xml", filename = "/levels/demo_score.xml" },
    { name = "demo_level_holes_xml", filename = "/levels/demo_holes.xml" },
    { name = "demo_level_moves_xml", filename = "/levels/demo_moves.xml" },
    { name = "demo_level_elements_xml", filename = "/levels/demo_elements.xml" },
    { name = "level_1_1_lvl", filename = "/levels/level_1_1.xml" },
    { name = "level_1_2_lvl", filename = "/levels/level_1_2.xml" },
    { name = "level_1_3_lvl", filename = "/levels/level_1_3.xml" },
    { name = "level_1_4_lvl", filename = "/levels/level_1_4.xml" },
    { name = "level_1_5_lvl", filename = "/levels/level_1_5.xml" },
    { name = "level_1_6_lvl", filename = "/levels/level_1_6.xml" },
    { name = "level_1_7_lvl", filename = "/levels/level_1_7.xml" },
    { name = "level_1_8_lvl", filename = "/levels/level_1_8.xml" },
    { name = "level_1_9_lvl", filename = "/levels/level_1_9.xml" },
    { name = "level_1_10_lvl", filename = "/levels/level_1_10.xml" },
    { name = "level_1_3d_lvl", filename = "/levels/level_1_3d.xml" },
    -- One level for each plain level mode.
    { name = "demo_level_classic_xml", filename = "/levels/demo_classic.xml" },
    { name = "demo_level_exploration_xml", filename = "/levels/demo_exploration.xml" },
    { name = "demo_level_stack_xml", filename = "/levels/demo_stack.xml" },
    { name = "demo_level_stack_alt_xml", filename = "/levels/demo_stack_alt.xml" },
    { name = "demo_level_endless_xml", filename = "/levels/demo_endless.xml" },
    { name = "demo_level_large_xml", filename = "/levels/demo_large.xml" },
    { name = "demo_level_firefly_xml", filename = "/levels/demo_firefly.xml" },
    { name = "demo_level_bottle_xml", filename = "/levels/demo_bottle.xml" },
}
