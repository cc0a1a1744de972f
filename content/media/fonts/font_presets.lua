-- Text styles: alignment (0 left or top, 1 centre, 2 right or bottom), spacing
-- coefficients, word wrap, colour {r, g, b, a} and font.
default = {
    font = "font2_fnt",
    color = { 255, 255, 255, 255 },
}
title = {
    font = "font2_fnt",
    halign = 1,
    valign = 1,
    color = { 255, 230, 160, 255 },
}
body = {
    font = "font2_fnt",
    halign = 1,
    wordWrap = 1,
    ycoeff = 0.4,
    color = { 235, 235, 245, 255 },
}
caption = {
    font = "system_font_fnt",
    halign = 2,
    valign = 2,
    color = { 190, 200, 220, 255 },
}
