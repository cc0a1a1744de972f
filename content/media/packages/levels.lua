-- The demo levels: level files ("LevelInfo") the level loader reads by name.
name = "default"
filelist = {
    { name = "demo_level_score_xml", filename = "/levels/demo_score.xml" },
    { name = "demo_level_holes_xml", filename = "/levels/demo_holes.xml" },
    { name = "demo_level_moves_xml", filename = "/levels/demo_moves.xml" },
    { name = "demo_level_elements_xml", filename = "/levels/demo_elements.xml" },
}
