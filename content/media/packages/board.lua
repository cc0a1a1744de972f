-- The match-3 board: its configuration resources and the scenes of the token
-- colours and of the bonus marks over tokens.
name = "default"
filelist = {
    { name = "game_field_config_xml", filename = "/config/game_field_config.xml" },
    { name = "token_prototypes_xml", filename = "/config/token_prototypes.xml" },
    { name = "game_elements_xml", filename = "/config/game_elements.xml" },
    { name = "single_tile_game_element_config_xml", filename = "/config/single_tile_game_element_config.xml" },
    { name = "double_tile_game_element_config_xml", filename = "/config/double_tile_game_element_config.xml" },
    { name = "wall_game_element_config_xml", filename = "/config/wall_game_element_config.xml" },
    { name = "gamefield_cell_visuals_xml", filename = "/config/gamefield_cell_visuals.xml" },
    { name = "token_blue_xml", filename = "/scenes/tokens/token_blue.xml" },
    { name = "token_green_xml", filename = "/scenes/tokens/token_green.xml" },
    { name = "token_orange_xml", filename = "/scenes/tokens/token_orange.xml" },
    { name = "token_purple_xml", filename = "/scenes/tokens/token_purple.xml" },
    { name = "token_red_xml", filename = "/scenes/tokens/token_red.xml" },
    { name = "token_white_xml", filename = "/scenes/tokens/token_white.xml" },
    { name = "token_yellow_xml", filename = "/scenes/tokens/token_yellow.xml" },
    { name = "token_bonus_dynamite_xml", filename = "/scenes/tokens/token_bonus_dynamite.xml" },
    { name = "token_bonus_color_bomb_xml", filename = "/scenes/tokens/token_bonus_color_bomb.xml" },
    { name = "token_bonus_coins_xml", filename = "/scenes/tokens/token_bonus_coins.xml" },
    { name = "token_bonus_time_xml", filename = "/scenes/tokens/token_bonus_time.xml" },
    { name = "token_bonus_available_moves_xml", filename = "/scenes/tokens/token_bonus_available_moves.xml" },
    { name = "token_bonus_lightning_xml", filename = "/scenes/tokens/token_bonus_lightning.xml" },
    { name = "token_selection_cursor_xml", filename = "/scenes/board/token_selection_cursor.xml" },
    { name = "available_move_hint_hor_xml", filename = "/scenes/board/available_move_hint_hor.xml" },
    { name = "available_move_hint_ver_xml", filename = "/scenes/board/available_move_hint_ver.xml" },
    { name = "combo_popup_xml", filename = "/scenes/board/combo_popup.xml" },
}
