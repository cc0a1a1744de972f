-- The fonts: atlases and font scripts made by content/tools/fontgen, and the
-- text styles, in the package "default" (the font package font_settings.xml names).
name = "default"
filelist = {
    { name = "font2_image", filename = "/textures/font2.png" },
    { name = "font2_2x_image", filename = "/textures/font2_2x.png" },
    { name = "font2_fnt", filename = "/fonts/font2.fnt" },
    { name = "system_font_fnt", filename = "/fonts/system_font.fnt" },
    { name = "font_presets_lua", filename = "/fonts/font_presets.lua" },
}
