-- The path, rooms and queue level modes: their scenes, the queue's
-- configuration, its destroy effect and sound, and their demo levels.
name = "default"
filelist = {
    { name = "lizun_xml", filename = "/scenes/modes/lizun.xml" },
    { name = "path_cell_xml", filename = "/scenes/modes/path_cell.xml" },
    { name = "path_finder_scene_xml", filename = "/scenes/modes/path_finder_scene.xml" },
    { name = "change_fall_direction_xml", filename = "/scenes/modes/change_fall_direction.xml" },
    { name = "room_tile_xml", filename = "/scenes/modes/room_tile.xml" },
    { name = "interior_door_xml", filename = "/scenes/modes/interior_door.xml" },
    { name = "queue_level_mode_config_xml", filename = "/config/queue_level_mode_config.xml" },
    { name = "queue_path_xml", filename = "/scenes/modes/queue_path.xml" },
    { name = "blue_queue_ball_xml", filename = "/scenes/modes/queue_ball_blue.xml" },
    { name = "green_queue_ball_xml", filename = "/scenes/modes/queue_ball_green.xml" },
    { name = "orange_queue_ball_xml", filename = "/scenes/modes/queue_ball_orange.xml" },
    { name = "red_queue_ball_xml", filename = "/scenes/modes/queue_ball_red.xml" },
    { name = "yellow_queue_ball_xml", filename = "/scenes/modes/queue_ball_yellow.xml" },
    { name = "purple_queue_ball_xml", filename = "/scenes/modes/queue_ball_purple.xml" },
    { name = "white_queue_ball_xml", filename = "/scenes/modes/queue_ball_white.xml" },
    { name = "cristal_queue_ball_xml", filename = "/scenes/modes/queue_ball_crystal.xml" },
    { name = "destroy_queue_item_fx", filename = "/particles/queue_burst_fx.xml" },
    { name = "destroy_queue_item_sound", filename = "/sounds/gem_out.ogg" },
    { name = "demo_level_path_xml", filename = "/levels/demo_path.xml" },
    { name = "demo_level_rooms_xml", filename = "/levels/demo_rooms.xml" },
    { name = "demo_level_queue_xml", filename = "/levels/demo_queue.xml" },
}
