-- The demo images drawn by the image generator, entered into the package "default".
name = "default"
filelist = {
    { name = "token_blue_png", filename = "/textures/token_blue.png" },
    { name = "token_green_png", filename = "/textures/token_green.png" },
    { name = "token_orange_png", filename = "/textures/token_orange.png" },
    { name = "token_purple_png", filename = "/textures/token_purple.png" },
    { name = "token_red_png", filename = "/textures/token_red.png" },
    { name = "token_white_png", filename = "/textures/token_white.png" },
    { name = "token_yellow_png", filename = "/textures/token_yellow.png" },
    { name = "token_blue_kxt", filename = "/textures/token_blue.kxt" },
    { name = "token_green_kxt", filename = "/textures/token_green.kxt" },
    { name = "token_orange_kxt", filename = "/textures/token_orange.kxt" },
    { name = "token_purple_kxt", filename = "/textures/token_purple.kxt" },
    { name = "token_red_kxt", filename = "/textures/token_red.kxt" },
    { name = "token_white_kxt", filename = "/textures/token_white.kxt" },
    { name = "token_yellow_kxt", filename = "/textures/token_yellow.kxt" },
    { name = "tokens_atlas_dds", filename = "/textures/tokens_atlas.dds" },
    { name = "tiles_kxt", filename = "/textures/tiles.kxt" },
    { name = "tiles_png", filename = "/textures/tiles.png" },
    { name = "cursor_png", filename = "/textures/cursor.png" },
    { name = "logo_image_jpg", filename = "/textures/logo_image.jpg" },
    { name = "logo_a_image_jpg", filename = "/textures/logo_a_image.jpg" },
}
