-- The demo clips made by content/tools/videogen and the shaders that draw
-- videos, entered into the package "default".
name = "default"
filelist = {
    { name = "test_pattern_ogv", filename = "/videos/test_pattern.ogv" },
    { name = "test_pattern_alpha_ogv", filename = "/videos/test_pattern_alpha.ogv" },
    { name = "odd_size_ogv", filename = "/videos/odd_size.ogv" },
    { name = "test_pattern_track_sound", filename = "/sounds/test_pattern_track.ogg" },
    { name = "yuv2rgb_vs", filename = "/shaders/yuv2rgb_vs.txt" },
    { name = "yuv2rgb_ps", filename = "/shaders/yuv2rgb_ps.txt" },
    { name = "yuv2rgb_with_alpha_vs", filename = "/shaders/yuv2rgb_with_alpha_vs.txt" },
    { name = "yuv2rgb_with_alpha_ps", filename = "/shaders/yuv2rgb_with_alpha_ps.txt" },
}
