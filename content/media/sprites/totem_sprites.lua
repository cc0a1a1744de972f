-- The totem bar: its frame and one icon per totem: a carved post crowned by its token.
TotemsBar = { Image0 = "ui_totems_bar_png", Size = { 500, 72 } }
TotemIconGreen = { Image0 = "icons_png", SrcRect0 = { 64, 64, 128, 128 }, Size = { 56, 56 } }
TotemIconBlue = { Image0 = "icons_png", SrcRect0 = { 0, 64, 64, 128 }, Size = { 56, 56 } }
TotemIconWhite = { Image0 = "icons_png", SrcRect0 = { 320, 64, 384, 128 }, Size = { 56, 56 } }
TotemIconYellow = { Image0 = "icons_png", SrcRect0 = { 384, 64, 448, 128 }, Size = { 56, 56 } }
TotemIconRed = { Image0 = "icons_png", SrcRect0 = { 256, 64, 320, 128 }, Size = { 56, 56 } }
TotemIconOrange = { Image0 = "icons_png", SrcRect0 = { 128, 64, 192, 128 }, Size = { 56, 56 } }
TotemIconPurple = { Image0 = "icons_png", SrcRect0 = { 192, 64, 256, 128 }, Size = { 56, 56 } }
