-- Files of the package "default": logical name and path under the content folder.
name = "default"
filelist = {
    { name = "filelist_lua", filename = "/filelist.lua" },
    -- The game's own mouse pointer.
    { name = "cursor_sprites", filename = "/sprites/cursor.lua" },
}
