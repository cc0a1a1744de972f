-- The totem bar: its frame and one icon per totem, each in the colour of its tokens.
TotemsBar = { Image0 = "ui_totems_bar_png", Size = { 500, 72 } }
TotemIconGreen = { Image0 = "token_green_png", Size = { 56, 56 } }
TotemIconBlue = { Image0 = "token_blue_png", Size = { 56, 56 } }
TotemIconWhite = { Image0 = "token_white_png", Size = { 56, 56 } }
TotemIconYellow = { Image0 = "token_yellow_png", Size = { 56, 56 } }
TotemIconRed = { Image0 = "token_red_png", Size = { 56, 56 } }
TotemIconOrange = { Image0 = "token_orange_png", Size = { 56, 56 } }
TotemIconPurple = { Image0 = "token_purple_png", Size = { 56, 56 } }
