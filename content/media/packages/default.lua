-- Files of the package "default": logical name and path under the content folder.
name = "default"
filelist = {
    { name = "filelist_lua", filename = "/filelist.lua" },
    -- The game's own mouse pointer.
    { name = "cursor_sprites", filename = "/sprites/cursor.lua" },
    -- Demo sounds made by content/tools/soundgen.
    { name = "button_clicked_sound", filename = "/sounds/button_clicked.ogg" },
    { name = "hint_sound", filename = "/sounds/hint.ogg" },
    { name = "gem_out_sound", filename = "/sounds/gem_out.ogg" },
    { name = "bonus_bynamite_sound", filename = "/sounds/bonus_bynamite.ogg" },
    { name = "booster_bomb_sound", filename = "/sounds/booster_bomb.ogg" },
    { name = "end_level_sound", filename = "/sounds/end_level.ogg" },
    { name = "music_main_sound", filename = "/sounds/music_main.ogg" },
}
