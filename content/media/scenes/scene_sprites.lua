-- Sprites of the hand-written scenes. Tables with an "Animation" also serve
-- sprite nodes as frame tables: each entry of "Frames" is one source rectangle.
-- Atlas cells are 64 x 64 texels: blue, green, orange, purple, red, white, yellow.

-- A backdrop stretched over the whole virtual screen, light in its middle;
-- scenes tint it with their own colour.
Backdrop = { Image0 = "ui_backdrop_png", Size = { 1024, 768 } }

-- A framed panel for popups; panels are light and their scenes tint them.
Panel = { Image0 = "ui_panel_png", Size = { 480, 140 } }

-- One gem after another, for nodes that step through the atlas.
GemCycle = {
    Image0 = "tokens_atlas_dds",
    SrcRect0 = { 0, 0, 64, 64 },
    Size = { 64, 64 },
    Animation = {
        Frames = {
            { duration = 0.1, SrcRect0 = { 0, 0, 64, 64 } },
            { duration = 0.1, SrcRect0 = { 64, 0, 128, 64 } },
            { duration = 0.1, SrcRect0 = { 128, 0, 192, 64 } },
            { duration = 0.1, SrcRect0 = { 192, 0, 256, 64 } },
            { duration = 0.1, SrcRect0 = { 256, 0, 320, 64 } },
            { duration = 0.1, SrcRect0 = { 320, 0, 384, 64 } },
            { duration = 0.1, SrcRect0 = { 384, 0, 448, 64 } },
        },
    },
}

-- A round window: its disc is written into the stencil buffer.
MaskDisc = { Image0 = "ui_disc_png", Size = { 160, 160 } }

-- The map of levels: its moor backdrop (two screens wide) and the level icons.
-- The map's pieces are 96 x 96 cells of one atlas (the edge arrow 96 x 240).
MapBackdrop = { Image0 = "map_moor_png", Size = { 2048, 768 } }
LevelIconOpen = { Image0 = "map_objects_png", SrcRect0 = { 0, 192, 96, 288 }, Size = { 64, 64 } }
LevelIconLocked = { Image0 = "map_objects_png", SrcRect0 = { 96, 192, 192, 288 }, Size = { 64, 64 } }
LevelKey = { Image0 = "map_objects_png", SrcRect0 = { 576, 96, 672, 192 }, Size = { 28, 28 } }
-- A firefly resting on the moor; a click makes it hop.
MapFirefly = { Image0 = "firefly_png", Size = { 48, 48 } }
-- The map's far sky, its temples, the player's figure and the edge arrows.
MapSky = { Image0 = "map_sky_png", Size = { 1536, 420 } }
TempleRed = { Image0 = "map_objects_png", SrcRect0 = { 0, 0, 96, 96 }, Size = { 72, 72 } }
TempleOrange = { Image0 = "map_objects_png", SrcRect0 = { 96, 0, 192, 96 }, Size = { 72, 72 } }
TempleGreen = { Image0 = "map_objects_png", SrcRect0 = { 192, 0, 288, 96 }, Size = { 72, 72 } }
TempleGold = { Image0 = "map_objects_png", SrcRect0 = { 288, 0, 384, 96 }, Size = { 96, 96 } }
TempleBlue = { Image0 = "map_objects_png", SrcRect0 = { 384, 0, 480, 96 }, Size = { 72, 72 } }
TempleYellow = { Image0 = "map_objects_png", SrcRect0 = { 480, 0, 576, 96 }, Size = { 72, 72 } }
TemplePurple = { Image0 = "map_objects_png", SrcRect0 = { 576, 0, 672, 96 }, Size = { 72, 72 } }
TempleWhite = { Image0 = "map_objects_png", SrcRect0 = { 672, 0, 768, 96 }, Size = { 72, 72 } }
TempleDynamite = { Image0 = "map_objects_png", SrcRect0 = { 0, 96, 96, 192 }, Size = { 64, 64 } }
TempleCoins = { Image0 = "map_objects_png", SrcRect0 = { 96, 96, 192, 192 }, Size = { 64, 64 } }
TempleMoves = { Image0 = "map_objects_png", SrcRect0 = { 192, 96, 288, 192 }, Size = { 64, 64 } }
TempleLightning = { Image0 = "map_objects_png", SrcRect0 = { 288, 96, 384, 192 }, Size = { 64, 64 } }
TempleTime = { Image0 = "map_objects_png", SrcRect0 = { 384, 96, 480, 192 }, Size = { 64, 64 } }
TempleColorBomb = { Image0 = "map_objects_png", SrcRect0 = { 480, 96, 576, 192 }, Size = { 64, 64 } }
PlayerFigure = { Image0 = "map_objects_png", SrcRect0 = { 672, 96, 768, 192 }, Size = { 48, 48 } }
ScrollArrow = { Image0 = "map_objects_png", SrcRect0 = { 192, 192, 288, 432 }, Size = { 48, 120 } }
-- The bars and buttons over the map, and its menu.
MapBar = { Image0 = "ui_map_bar_png", Size = { 1024, 56 } }
MapButton = { Image0 = "ui_button_play_png", Size = { 120, 48 } }
CrystalIcon = { Image0 = "crystal_png", Size = { 36, 36 } }
AttentionIcon = { Image0 = "token_red_png", Size = { 20, 20 } }
KeysPanel = { Image0 = "ui_keys_panel_png", Size = { 220, 44 } }
MapMenuPanel = { Image0 = "ui_menu_panel_png", Size = { 400, 300 } }

-- The start-level window: its panel, goal icons, boosters and buttons.
StartPanel = { Image0 = "ui_start_panel_png", Size = { 600, 460 } }
-- The start-level window's frame, tall enough to hide what stands on the
-- map behind it down to the temples' steps.
StartLevelPanel = { Image0 = "ui_start_level_panel_png", Size = { 600, 480 } }
-- The windows that end a level, each as tall as its rows.
ResultPanel = { Image0 = "ui_result_panel_png", Size = { 600, 300 } }
FailedPanel = { Image0 = "ui_failed_panel_png", Size = { 600, 250 } }
OverPanel = { Image0 = "ui_over_panel_png", Size = { 600, 270 } }
-- The place of a key not yet earned in the level-complete window's row.
KeyPlace = { Image0 = "ui_check_frame_png", Size = { 28, 28 } }
PopupPanel = { Image0 = "ui_popup_panel_png", Size = { 240, 100 } }
GoalRed = { Image0 = "token_red_png", Size = { 64, 64 } }
GoalBlue = { Image0 = "token_blue_png", Size = { 64, 64 } }
GoalGreen = { Image0 = "token_green_png", Size = { 64, 64 } }
GoalYellow = { Image0 = "token_yellow_png", Size = { 64, 64 } }
GoalCrystal = { Image0 = "crystal_png", Size = { 64, 64 } }
-- The crystal on the queue's crystal ball, inside the 64 pixel ball.
QueueBallCrystal = { Image0 = "crystal_png", Size = { 32, 32 } }
-- The white gem (its totem, the additional goal's sign), and a finished goal's tick.
GoalWhite = { Image0 = "token_white_png", Size = { 64, 64 } }
GoalDone = { Image0 = "ui_goal_done_png", Size = { 24, 24 } }
GoalScore = { Image0 = "token_orange_png", Size = { 64, 64 } }
GoalBottle = { Image0 = "bottle_blue_png", Size = { 64, 64 } }
GoalFirefly = { Image0 = "firefly_png", Size = { 64, 64 } }
GoalGold = { Image0 = "gold_png", Size = { 64, 64 } }
GoalRoomTile = { Image0 = "room_tile_png", Size = { 64, 64 } }
-- A level that ends when its time runs out.
GoalTime = { Image0 = "bonus_time_png", Size = { 64, 64 } }
BoosterLock = { Image0 = "token_white_png", Size = { 24, 24 } }
-- A booster not yet unlocked: the map's padlocked disc in its place.
BoosterLocked = { Image0 = "map_objects_png", SrcRect0 = { 96, 192, 192, 288 }, Size = { 48, 48 } }
-- The well of a slot for a booster chosen for the level.
BoosterPlace = { Image0 = "ui_check_frame_png", Size = { 64, 64 } }
PriceGem = { Image0 = "token_white_png", Size = { 20, 20 } }
PlayButton = { Image0 = "ui_button_play_png", Size = { 120, 60 } }
CloseButton = { Image0 = "icons_png", SrcRect0 = { 512, 0, 576, 64 }, Size = { 32, 32 } }
Booster0 = { Image0 = "icons_png", SrcRect0 = { 0, 0, 64, 64 }, Size = { 64, 64 } }
Booster1 = { Image0 = "icons_png", SrcRect0 = { 64, 0, 128, 64 }, Size = { 64, 64 } }
Booster2 = { Image0 = "icons_png", SrcRect0 = { 128, 0, 192, 64 }, Size = { 64, 64 } }
Booster3 = { Image0 = "icons_png", SrcRect0 = { 192, 0, 256, 64 }, Size = { 64, 64 } }
Booster4 = { Image0 = "icons_png", SrcRect0 = { 256, 0, 320, 64 }, Size = { 64, 64 } }
Booster5 = { Image0 = "icons_png", SrcRect0 = { 320, 0, 384, 64 }, Size = { 64, 64 } }
Booster6 = { Image0 = "icons_png", SrcRect0 = { 384, 0, 448, 64 }, Size = { 64, 64 } }
-- The in-game booster bar's slot: its tile and the boosters' icons at the
-- size the slot draws them, so that the slot measures what it shows.
BoosterSlot = { Image0 = "ui_popup_panel_png", Size = { 48, 48 } }
BoosterSlotIcon0 = { Image0 = "icons_png", SrcRect0 = { 0, 0, 64, 64 }, Size = { 40, 40 } }
BoosterSlotIcon1 = { Image0 = "icons_png", SrcRect0 = { 64, 0, 128, 64 }, Size = { 40, 40 } }
BoosterSlotIcon2 = { Image0 = "icons_png", SrcRect0 = { 128, 0, 192, 64 }, Size = { 40, 40 } }
BoosterSlotIcon3 = { Image0 = "icons_png", SrcRect0 = { 192, 0, 256, 64 }, Size = { 40, 40 } }
BoosterSlotIcon4 = { Image0 = "icons_png", SrcRect0 = { 256, 0, 320, 64 }, Size = { 40, 40 } }
BoosterSlotIcon5 = { Image0 = "icons_png", SrcRect0 = { 320, 0, 384, 64 }, Size = { 40, 40 } }
BoosterSlotIcon6 = { Image0 = "icons_png", SrcRect0 = { 384, 0, 448, 64 }, Size = { 40, 40 } }
-- The super mode bar's mask: a strip cut to the progress toward double super mode.
SuperModeMask = { Image0 = "logo_image_jpg", SrcRect0 = { 180, 48, 220, 80 }, Size = { 1240, 12 } }

-- The menus: buttons, the credits' two studio marks and the page arrows.
MenuButton = { Image0 = "ui_button_menu_png", Size = { 240, 56 } }
CreditsIcon = { Image0 = "token_purple_png", Size = { 128, 128 } }
CreditsIconPublisher = { Image0 = "token_blue_png", Size = { 128, 128 } }
PageArrowLeft = { Image0 = "icons_png", SrcRect0 = { 448, 64, 512, 128 }, Size = { 48, 48 } }
PageArrowRight = { Image0 = "icons_png", SrcRect0 = { 448, 0, 512, 64 }, Size = { 48, 48 } }

-- The profile windows: the name field, the list's area and its scroll mark.
NameField = { Image0 = "ui_name_field_png", Size = { 300, 48 } }
ListArea = { Image0 = "ui_list_area_png", Size = { 400, 320 } }
-- The credits roll shows through this area under the title.
CreditsArea = { Image0 = "ui_list_area_png", Size = { 1024, 660 } }
ListSelection = { Image0 = "ui_list_selection_png", Size = { 400, 32 } }
ScrollThumb = { Image0 = "token_white_png", Size = { 24, 24 } }
-- A list's scroll bar: a slim track and the knob that slides along it.
ScrollTrack = { Image0 = "ui_slot_lever_png", Size = { 24, 160 } }
ScrollKnob = { Image0 = "ui_slot_lever_png", Size = { 16, 48 } }
-- The shop: its panel, the sixteen upgrade icons (the seven totems, frenzy time,
-- crystals on the field, points per crystal, the six bonuses), level pips and
-- the upgrade button. Icons are 64 x 64 cells of one atlas: boosters in row 0,
-- totems in row 1.
ShopPanel = { Image0 = "ui_shop_panel_png", Size = { 800, 600 } }
ShopPip = { Image0 = "token_yellow_png", Size = { 14, 14 } }
ShopUpgrade = { Image0 = "ui_button_small_png", Size = { 48, 28 } }
-- A locked upgrade wears the map's padlock.
ShopLock = { Image0 = "map_objects_png", SrcRect0 = { 96, 192, 192, 288 }, Size = { 24, 24 } }
ShopIcon0 = { Image0 = "icons_png", SrcRect0 = { 256, 64, 320, 128 }, Size = { 64, 64 } }
ShopIcon1 = { Image0 = "icons_png", SrcRect0 = { 64, 64, 128, 128 }, Size = { 64, 64 } }
ShopIcon2 = { Image0 = "icons_png", SrcRect0 = { 0, 64, 64, 128 }, Size = { 64, 64 } }
ShopIcon3 = { Image0 = "icons_png", SrcRect0 = { 384, 64, 448, 128 }, Size = { 64, 64 } }
ShopIcon4 = { Image0 = "icons_png", SrcRect0 = { 128, 64, 192, 128 }, Size = { 64, 64 } }
ShopIcon5 = { Image0 = "icons_png", SrcRect0 = { 192, 64, 256, 128 }, Size = { 64, 64 } }
ShopIcon6 = { Image0 = "icons_png", SrcRect0 = { 320, 64, 384, 128 }, Size = { 64, 64 } }
ShopIcon7 = { Image0 = "icons_png", SrcRect0 = { 0, 0, 64, 64 }, Size = { 64, 64 } }
ShopIcon8 = { Image0 = "icons_png", SrcRect0 = { 64, 0, 128, 64 }, Size = { 64, 64 } }
ShopIcon9 = { Image0 = "icons_png", SrcRect0 = { 128, 0, 192, 64 }, Size = { 64, 64 } }
ShopIcon10 = { Image0 = "bonus_dynamite_png", Size = { 64, 64 } }
ShopIcon11 = { Image0 = "bonus_color_bomb_png", Size = { 64, 64 } }
ShopIcon12 = { Image0 = "bonus_coins_png", Size = { 64, 64 } }
ShopIcon13 = { Image0 = "bonus_time_png", Size = { 64, 64 } }
ShopIcon14 = { Image0 = "bonus_available_moves_png", Size = { 64, 64 } }
ShopIcon15 = { Image0 = "bonus_lightning_png", Size = { 64, 64 } }
SliderTrack = { Image0 = "ui_slider_track_png", Size = { 320, 24 } }
CheckFrame = { Image0 = "ui_check_frame_png", Size = { 32, 32 } }
CheckMark = { Image0 = "token_green_png", Size = { 24, 24 } }
-- The slot machine: drum, reel, lever, handle, lit mask and award slot.
SlotDrum = { Image0 = "ui_slot_drum_png", Size = { 340, 160 } }
-- A reel's five symbols, in symbol order (one, two and three crystals, the
-- chip, the mask): the reel's scenes pick one by its frame index.
SlotReel = {
    Image0 = "slot_symbols_png",
    SrcRect0 = { 0, 0, 64, 64 },
    Size = { 64, 64 },
    Animation = {
        Frames = {
            { duration = 0.05, SrcRect0 = { 0, 0, 64, 64 } },
            { duration = 0.05, SrcRect0 = { 64, 0, 128, 64 } },
            { duration = 0.05, SrcRect0 = { 128, 0, 192, 64 } },
            { duration = 0.05, SrcRect0 = { 192, 0, 256, 64 } },
            { duration = 0.05, SrcRect0 = { 256, 0, 320, 64 } },
        },
    },
}
SlotLever = { Image0 = "ui_slot_lever_png", Size = { 24, 160 } }
SlotHandle = { Image0 = "token_red_png", Size = { 40, 40 } }
SlotMask = { Image0 = "slot_symbols_png", SrcRect0 = { 256, 0, 320, 64 }, Size = { 64, 64 } }
-- A slot-machine chip where a reward or a price counts chips.
SlotChip = { Image0 = "slot_symbols_png", SrcRect0 = { 192, 0, 256, 64 }, Size = { 28, 28 } }
SlotAwardSlot = { Image0 = "token_white_png", Size = { 32, 32 } }
