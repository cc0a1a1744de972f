-- Scene files and the sprites they use, in the package "default".
name = "default"
filelist = {
    { name = "scene_sprites_lua", filename = "/scenes/scene_sprites.lua" },
    { name = "loading_screen_xml", filename = "/scenes/loading_screen.xml" },
    { name = "get_achiv_scene_xml", filename = "/scenes/get_achiv_scene.xml" },
    { name = "scene_demo_xml", filename = "/scenes/scene_demo.xml" },
    { name = "scene_demo_cameras_xml", filename = "/scenes/scene_demo_cameras.xml" },
}
