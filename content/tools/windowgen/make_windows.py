#!/usr/bin/env python3
"""Writes the scenes of the map's small windows (entity unlock, keys, info,
achievements) and of the panel beside a level's board into
content/media/scenes/windows. Run from the repository root; the output
is committed, so the build does not need to run it."""
import os

OUT = os.path.join("content", "media", "scenes", "windows")


def attrs(x, y, z, r=1, g=1, b=1, a=1):
    return f'X="{x}" Y="{y}" Z="{z}" scaleX="1" scaleY="1" R="{r}" G="{g}" B="{b}" A="{a}"'


def frames(x, y, z, r=1, g=1, b=1, a=1):
    return f'<frames loop="0"><frame StartFrame="0"><Attributes {attrs(x, y, z, r, g, b, a)}/></frame></frames>'


def sprite(name, table, x, y, z=2, r=1, g=1, b=1, a=1, sy=1, sx=1):
    params = attrs(x, y, z, r, g, b, a).replace('scaleY="1"', f'scaleY="{sy}"').replace('scaleX="1"', f'scaleX="{sx}"')
    return (f'<Object type="Sprite" name="{name}" filename="scene_sprites_lua" tablename="{table}">'
            f'<Parameters {params} angle="0" Enable="1"/>'
            f'<frames loop="0"><frame StartFrame="0"><Attributes {params}/></frame></frames></Object>')


def text_frames(x, y, w, h, halign=1):
    # A text's key frame carries its area and alignment: a marker that runs
    # over the text would otherwise set them to nothing.
    return (f'<frames loop="0"><frame StartFrame="0"><Attributes {attrs(x, y, 0)} TextAreaX="{w}" TextAreaY="{h}" '
            f'HAlign="{halign}" VAlign="1" MaxChar="-1"/></frame></frames>')


def text(name, key, x, y, w, h, preset="body", locale=1):
    return (f'<Object type="Text" name="{name}" filename="font2_fnt"><Parameters {attrs(x, y, 0)} angle="0" Enable="1" '
            f'Text="{key}" LocaleEnable="{locale}" UsePreset="1" Preset="{preset}" TextAreaX="{w}" TextAreaY="{h}" '
            f'HAlign="1" VAlign="1" AutoScale="1" PixelPrec="1" MaxChar="-1"/>{text_frames(x, y, w, h)}</Object>')


def scaled(obj, factor):
    # An object drawn smaller: its area is given at full size.
    return obj.replace('scaleX="1" scaleY="1"', f'scaleX="{factor}" scaleY="{factor}"')


def group(name, children=(), x=0, y=0):
    return (f'<Object type="Group" name="{name}"><Parameters {attrs(x, y, 0)} angle="0" Enable="1"/>{frames(x, y, 0)}'
            f'<Childs>{"".join(children)}</Childs></Object>')


# Green buttons are darkened so that their white labels read at 4.5:1.
BUTTON_TINT = (0.3, 0.55, 0.3)


def button(name, x, y, sy=1):
    return sprite(name, "PlayButton", x, y, 2, *BUTTON_TINT, 1, sy)


def close_button(x, y):
    # The same close button in every window: the word on a dark red tile,
    # 80 x 32, whose right edge is at x + 32 (where the plain gem stood).
    left = x - 48
    tile = sprite("close", "PopupPanel", left, y, 2, 0.45, 0.12, 0.16, 1, 0.32, 0.3333)
    return tile + (f'<Object type="Text" name="close_text" filename="font2_fnt"><Parameters {attrs(left, y, 0)} angle="0" '
                   f'Enable="1" Text="WND_CLOSE_BUTTON" LocaleEnable="1" UsePreset="1" Preset="default" TextAreaX="80" '
                   f'TextAreaY="32" HAlign="1" VAlign="1" AutoScale="1" PixelPrec="1" MaxChar="-1"/>'
                   f'{text_frames(left, y, 80, 32)}</Object>')


def panel(y=150, tint=(0.25, 0.3, 0.45)):
    # Opaque: a window over another must not let the one below show through.
    return sprite("panel", "StartPanel", 212, y, 9, tint[0], tint[1], tint[2], 1)


def write(file, comment, objects):
    with open(os.path.join(OUT, file), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?>\n')
        out.write(f"<!-- {comment} -->\n<Scene>\n")
        for obj in objects:
            out.write(obj + "\n")
        out.write("</Scene>\n")


# What a won level unlocks, each under the name and with the picture the
# player meets it by elsewhere: a totem or bonus as in the shop, a booster as
# in the start window; what it does is said here only.
UNLOCKS = [
    ("red_totem", "ShopIcon0", "SHOP_TITLE_RED_TOTEM", "UNLOCK_RED_TOTEM_INFO"),
    ("green_totem", "ShopIcon1", "SHOP_TITLE_GREEN_TOTEM", "UNLOCK_GREEN_TOTEM_INFO"),
    ("blue_totem", "ShopIcon2", "SHOP_TITLE_BLUE_TOTEM", "UNLOCK_BLUE_TOTEM_INFO"),
    ("orange_totem", "ShopIcon4", "SHOP_TITLE_ORANGE_TOTEM", "UNLOCK_ORANGE_TOTEM_INFO"),
    ("yellow_totem", "ShopIcon3", "SHOP_TITLE_YELLOW_TOTEM", "UNLOCK_YELLOW_TOTEM_INFO"),
    ("purple_totem", "ShopIcon5", "SHOP_TITLE_PURPLE_TOTEM", "UNLOCK_PURPLE_TOTEM_INFO"),
    ("white_totem", "ShopIcon6", "SHOP_TITLE_WHITE_TOTEM", "UNLOCK_WHITE_TOTEM_INFO"),
    ("dynamite_bonus", "ShopIcon10", "SHOP_TITLE_DYNAMITE_BONUS", "UNLOCK_DYNAMITE_BONUS_INFO"),
    ("coins_bonus", "ShopIcon12", "SHOP_TITLE_MULTIPLIER_BONUS", "UNLOCK_COINS_BONUS_INFO"),
    ("available_moves_bonus", "ShopIcon14", "SHOP_TITLE_HINT_BONUS", "UNLOCK_MOVES_BONUS_INFO"),
    ("lightning_bonus", "ShopIcon15", "SHOP_TITLE_EXPLOSION_BONUS", "UNLOCK_LIGHTNING_BONUS_INFO"),
    ("time_bonus", "ShopIcon13", "SHOP_TITLE_TIME_ADDER", "UNLOCK_TIME_BONUS_INFO"),
    ("color_bomb_bonus", "ShopIcon11", "SHOP_TITLE_DISCARD_BONUS", "UNLOCK_COLOR_BOMB_BONUS_INFO"),
    ("rush_mode_booster", "Booster0", "BOOSTER_TITLE_RUSH_MODE", "UNLOCK_RUSH_MODE_BOOSTER_INFO"),
    ("crystals_count_booster", "Booster1", "BOOSTER_TITLE_CRYSTALS_COUNT", "UNLOCK_CRYSTALS_COUNT_BOOSTER_INFO"),
    ("crystal_points_booster", "Booster2", "BOOSTER_TITLE_CRYSTAL_POINTS", "UNLOCK_CRYSTAL_POINTS_BOOSTER_INFO"),
    ("time_booster", "Booster3", "BOOSTER_TITLE_TIME", "UNLOCK_TIME_BOOSTER_INFO"),
    ("bomb_booster", "Booster4", "BOOSTER_TITLE_BOMB", "UNLOCK_BOMB_BOOSTER_INFO"),
    ("rush_mode_activator_booster", "Booster5", "BOOSTER_TITLE_RUSH_MODE_ACTIVATOR", "UNLOCK_RUSH_ACTIVATOR_BOOSTER_INFO"),
    ("crystal_collector_booster", "Booster6", "BOOSTER_TITLE_CRYSTAL_COLLECTOR", "UNLOCK_CRYSTAL_COLLECTOR_BOOSTER_INFO"),
]


# The unlock window is shorter than the others: it holds one row.
UNLOCK_TOP = 219
UNLOCK_HEIGHT = 330
UNLOCK_ROW = UNLOCK_TOP + 82
UNLOCK_OK = (452, UNLOCK_TOP + 250)
# The two that one level brings together (dynamite and the bomb booster that
# lays it) share the row, each in its half with its use wrapped under it.
UNLOCK_PAIR = {"dynamite_bonus": 222, "bomb_booster": 522}


def entity_unlock():
    # Whatever a level unlocks stands in one row in the middle of the window,
    # its picture over its name and what it does, so a single item leaves no
    # band of nothing above or below it.
    items = []
    for name, icon, key, info_key in UNLOCKS:
        y = UNLOCK_ROW
        if name in UNLOCK_PAIR:
            left = UNLOCK_PAIR[name]
            info = text(name + "_info", info_key, left, y + 96, 280, 52, "default").replace(
                'AutoScale="1"', 'WordWrap="1" AutoScale="1"', 1)
            items.append(group(name, [sprite(name + "_icon", icon, left + 108, y, 2),
                                      text(name + "_text", key, left, y + 68, 280, 26, "default"), info]))
        else:
            items.append(group(name, [sprite(name + "_icon", icon, 480, y, 2),
                                      text(name + "_text", key, 262, y + 68, 500, 26, "default"),
                                      text(name + "_info", info_key, 262, y + 96, 500, 26, "default")]))
    ok_x, ok_y = UNLOCK_OK
    return [sprite("panel", "StartPanel", 212, UNLOCK_TOP, 9, 0.25, 0.3, 0.45, 1, round(UNLOCK_HEIGHT / 460, 4)),
            text("title", "UNLOCK_TITLE", 232, UNLOCK_TOP + 20, 560, 50, "title")] + items + [
        button("ok", ok_x, ok_y), text("ok_text", "CONFIRM_OK", ok_x, ok_y, 120, 60, "default")]


# Five keys open the bounty: the keys window holds a place for each.
KEYS_PER_BOUNTY = 5


def kies():
    # The places stand 74 apart, centred in the window.
    left = 512 - ((KEYS_PER_BOUNTY - 1) * 74 + 64) // 2
    slots = [group(f"slot{i + 1}", [sprite("frame", "LevelIconLocked", 0, 0, 2, 0.4, 0.4, 0.4, 1), group("key", [sprite("key_sprite", "LevelKey", 18, 18, 1)])],
                   left + i * 74, 330) for i in range(KEYS_PER_BOUNTY)]
    return [panel(), text("title", "KEYS_TITLE", 232, 170, 560, 50, "title"),
            text("text", "KEYS_TEXT", 252, 230, 520, 80),
            group("key_panel", [sprite("key_icon", "LevelKey", 440, 450, 2), text("key_count", "0", 480, 440, 100, 48, "title", 0)]),
            group("kies", slots),
            close_button(772, 158)]


def info():
    return [panel(), text("title", "INFO_TITLE", 232, 170, 560, 50, "title"),
            text("text", "INFO_TEXT", 252, 230, 480, 300),
            group("scroller", [sprite("bk", "ScrollThumb", 760, 240, 2, 0.5, 0.5, 0.5, 1), sprite("thumb", "ScrollThumb", 760, 240, 1)]),
            close_button(772, 158)]


def achiv_window():
    boxes = []
    for i, (name, key) in enumerate([("all_checkbox", "ACHIV_FILTER_ALL"), ("completed_checkbox", "ACHIV_FILTER_DONE"),
                                     ("uncompleted_checkbox", "ACHIV_FILTER_OPEN")]):
        # Each label starts just right of its box.
        x = 252 + i * 180
        boxes.append(group(name, [sprite("box", "CheckFrame", x, 232, 2, 1, 1, 1, 1, 0.75, 0.75),
                                  group("thumb", [sprite("tick", "CheckMark", x + 4, 236, 1, 1, 1, 1, 1, 0.6667, 0.6667)]),
                                  label(name + "_text", key, x + 30, 228, 146, 28, 1, 0)]))
    # The list clips to "stencil"; its first child is the container the list
    # moves, without key frames that would pull it back.
    # The list's area writes the stencil mask (UseStencil 1) and draws
    # nothing itself; the items draw only inside it (see achiv_item). Its
    # colour passes on to the items: white keeps theirs.
    stencil = (f'<Object type="Sprite" name="stencil" filename="scene_sprites_lua" tablename="ListArea">'
               f'<Parameters {attrs(232, 270, 8)} angle="0" Enable="1" UseStencil="1"/>{frames(232, 270, 8)}'
               f'<Childs><Object type="Group" name="items"><Parameters {attrs(0, 0, 0)} angle="0" Enable="1"/></Object></Childs></Object>')
    return [panel(), text("title", "ACHIV_TITLE", 232, 160, 560, 40, "title"),
            # The count is of stages (the item's part marks), not of whole
            # achievements, which the "Completed" filter lists: say so.
            label("progress_caption", "ACHIV_STAGES_DONE", 432, 196, 290, 28, 1, 2),
            group("achiv_progress", [label("progress_text", "", 722, 196, 70, 28, 0, 2)]),
            group("checkboxes", boxes),
            stencil,
            scroll_bar(650, 270, 320),
            close_button(772, 158)]


def scroll_bar(x, y, height):
    # A track the list's height and a knob that its "progress" marker moves
    # from the track's top (scrolled to the first item) to its bottom.
    knob = 48
    track = sprite("track", "ScrollTrack", 2, 0, 3, 0.3, 0.32, 0.45, 1, height / 160, 0.5)
    thumb = animated("thumb", "ScrollKnob", [(0, 0, 0, 1, 1), (100, 0, height - knob, 1, 1)], 2, (0.85, 0.85, 0.95, 1))
    return with_markers(group("scrollbar", [track, thumb], x, y), [("progress", "thumb", 0, 100)])


def masked(objects):
    # Every sprite and text of a list item draws only inside the list's mask.
    out = []
    for obj in objects:
        obj = obj.replace('angle="0" Enable="1"/>', 'angle="0" Enable="1" UseStencil="2"/>')
        obj = obj.replace('PixelPrec="1" MaxChar="-1"/>', 'PixelPrec="1" MaxChar="-1" Stencil="1"/>')
        out.append(obj)
    return out


def achiv_item():
    # One row of the list, 400 x 104: title, description and, below them,
    # the progress or, once a part is finished, the take button on the
    # left; part marks, the reward and its values on the right. The take
    # button shows together with the reward, so it never shares its place.
    marks = [group(f"part{i}", [sprite("frame", "BoosterLock", 252 + i * 28, 4, 2, 0.4, 0.4, 0.4, 1),
                                 group("enable", [sprite("lit", "PriceGem", 254 + i * 28, 6, 1)])]) for i in (1, 2, 3)]
    take = sprite("button", "PlayButton", 68, 76, 2, *BUTTON_TINT, 1, 0.45)
    return masked([sprite("bg", "ListSelection", 0, 0, 9, 0.3, 0.35, 0.5, 0.9, 3.25),
            label("title", "", 10, 2, 236, 24, 1),
            scaled(text("description", "", 10, 26, 295, 62, "body"), 0.8),
            group("parts", marks),
            group("progress_bar", [sprite("track", "ListSelection", 10, 80, 3, 0.2, 0.2, 0.2, 1, 0.6875, 0.59),
                                   label("label", "", 10, 80, 236, 22)]),
            group("take_bounty_btn", [take, label("take_text", "ACHIV_TAKE", 68, 76, 120, 27, 1)]),
            group("achivment_accomplished", [label("done_text", "ACHIV_DONE", 256, 30, 136, 26, 1)]),
            group("bounty", [label("bounty_caption", "ACHIV_REWARD", 256, 30, 136, 26, 1)]),
            label("bounty_value", "0", 256, 60, 40, 26, 0, 2),
            sprite("bounty_icon", "PriceGem", 300, 63, 2),
            label("bounty_chips_value", "0", 324, 60, 34, 26, 0, 2),
            sprite("bounty_chips_icon", "SlotChip", 362, 59, 2)])


def achiv_reward():
    return [sprite("panel", "PopupPanel", 392, 334, 9, 0.3, 0.4, 0.3, 1),
            text("caption", "ACHIV_REWARD_TAKEN", 402, 340, 220, 30, "caption"),
            text("#award_text_0", "0", 412, 380, 80, 30, "title", 0),
            sprite("crystal", "PriceGem", 496, 386, 2),
            text("#award_text_1", "0", 522, 380, 80, 30, "title", 0),
            sprite("chip", "SlotChip", 606, 382, 2)]


# The panel beside a level's board. The board starts at x = 144 on the virtual
# screen, so everything here stays in the column left of it, on a dark back
# that keeps the white texts readable over any level background.
PANEL_LEFT = 8
PANEL_WIDTH = 128
# Every counted goal is pictured, its count beside the picture.
GOAL_ICONS = ["token_red", "token_blue", "token_green", "token_yellow", "LevelGoalGatherCrystals", "Bottle",
              "LevelGoalDestroyFireflys", "GoldGameElement", "room_tile", "LevelGoalDestroyTokenComponents"]
GOAL_ICON_TABLES = {"token_red": "GoalRed", "token_blue": "GoalBlue", "token_green": "GoalGreen",
                    "token_yellow": "GoalYellow", "LevelGoalGatherCrystals": "GoalCrystal", "Bottle": "GoalBottle",
                    "LevelGoalDestroyFireflys": "GoalFirefly", "GoldGameElement": "GoalGold",
                    "room_tile": "GoalRoomTile", "LevelGoalDestroyTokenComponents": "GoalWhite"}
# A score to reach is named by a caption in the slot after the counted goals,
# its points on the wide line under it. The moves and the time take no slot.
GOAL_CAPTIONS = [("LevelGoalScoreNPoints", "INGAME_GOAL_SCORE")]


def label(name, shown, x, y, w, h, locale=0, halign=1):
    # A plain white line of font2 (20 pixels); it may shrink to its width.
    return (f'<Object type="Text" name="{name}" filename="font2_fnt"><Parameters {attrs(x, y, 0)} angle="0" Enable="1" '
            f'Text="{shown}" LocaleEnable="{locale}" TextAreaX="{w}" TextAreaY="{h}" HAlign="{halign}" VAlign="1" '
            f'AutoScale="1" PixelPrec="1" MaxChar="-1"/>{text_frames(x, y, w, h, halign)}</Object>')


def animated(name, table, keys, z, tint):
    # A sprite with key frames: (frame, x, y, scaleX, scaleY).
    r, g, b, a = tint
    x, y, sx, sy = keys[0][1:]
    params = attrs(x, y, z, r, g, b, a).replace('scaleX="1" scaleY="1"', f'scaleX="{sx}" scaleY="{sy}"')
    out = [f'<Object type="Sprite" name="{name}" filename="scene_sprites_lua" tablename="{table}"><Parameters {params} '
           f'angle="0" Enable="1"/><frames loop="0">']
    for frame, fx, fy, fsx, fsy in keys:
        key = attrs(fx, fy, z, r, g, b, a).replace('scaleX="1" scaleY="1"', f'scaleX="{fsx}" scaleY="{fsy}"')
        out.append(f'<frame StartFrame="{frame}"><Attributes {key}/></frame>')
    out.append('</frames></Object>')
    return "".join(out)


def with_markers(obj, markers):
    # Markers sit after a group's children: (name, node, from, to).
    body = "".join(f'<marker name="{m}"><playList><entry name="{n}" from="{a}" to="{b}"/></playList></marker>'
                   for m, n, a, b in markers)
    return obj[:-len("</Object>")] + f"<markers>{body}</markers></Object>"


def ingame_panel():
    slots = []
    for i in range(4):
        icons = [sprite(icon, GOAL_ICON_TABLES[icon], 0, 0, 2, sx=0.75, sy=0.75) for icon in GOAL_ICONS]
        icons += [label(name, key, 0, 0, PANEL_WIDTH, 22, 1) for name, key in GOAL_CAPTIONS]
        slots.append(group(f"slot{i}", [sprite("fon", "PopupPanel", -4, -3, 3, 0.22, 0.2, 0.36, 1, sx=0.55, sy=0.54),
                                        group("icon", icons),
                                        label("text", "0/0", 52, 0, 76, 48),
                                        label("value", "0", 0, 22, PANEL_WIDTH, 26),
                                        sprite("checkbox", "GoalDone", 0, 28, 1, sx=0.8333, sy=0.8333)],
                           0, i * 58))
    # The bar grows from nothing to the column's width as the time is used
    # up, so a level without a clock, whose bar stays at its start, shows
    # none; the time left is written above it, never under it.
    bar = animated("bar", "PopupPanel", [(0, 0, 30, 0, 0.1), (60, 0, 30, 0.5333, 0.1)], 3, (0.95, 0.65, 0.2, 1))
    timer = with_markers(group("timer", [label("label", "", 0, 0, PANEL_WIDTH, 26), bar], PANEL_LEFT, 290),
                         [("progress", "bar", 0, 60)])
    # The extra goal earns a key: its caption, then the key with the points.
    star = animated("star", "LevelKey", [(0, 4, 28, 1.5, 1.5), (10, 4, 28, 1.9, 1.5), (20, 4, 28, 1.5, 1.5)], 2, (1, 1, 1, 1))
    # The extra goal belongs to the goals: an endless level, which hides
    # them, shows no extra goal left over from the level before.
    extra = with_markers(group("additional_goal", [label("agoal_caption", "INGAME_ADDITIONAL_GOAL", 0, 0, PANEL_WIDTH, 26, 1),
                                                   star, label("agoal_text", "0", 52, 26, 76, 48)], 0, 386),
                         [("additional_goal", "star", 0, 0), ("additional_goal_achieved", "star", 0, 20)])
    goals = group("goals_panel", [label("goals_caption", "INGAME_GOALS", 0, 0, PANEL_WIDTH, 26, 1), group("goals", slots, 0, 34),
                                  extra, label("additional_goal_cap", "", 0, 386, PANEL_WIDTH, 26)],
                  PANEL_LEFT, 14)
    # The back's source panel is 240 x 100, scaled to the column. "show"
    # slides the whole panel in from off the screen's edge, and a lesson that
    # hides the interface slides it all out: no text stays behind without
    # its back.
    # The booster bar (y 594 to 650) has its own back, and its slots draw
    # their icons there: the column's back leaves that band free.
    back = group("backs", [sprite("back", "PopupPanel", 4, 4, 5, 0.1, 0.09, 0.18, 1, sx=0.5667, sy=5.9),
                           sprite("back_low", "PopupPanel", 4, 650, 5, 0.1, 0.09, 0.18, 1, sx=0.5667, sy=1.1)])
    slide = (f'<frames loop="0"><frame StartFrame="0"><Attributes {attrs(-200, 0, 0)}/></frame>'
             f'<frame StartFrame="15"><Attributes {attrs(0, 0, 0)}/></frame></frames>')
    content = [back, goals, timer,
               label("score_caption", "INGAME_SCORE", PANEL_LEFT, 338, PANEL_WIDTH, 26, 1),
               label("score_value", "0", PANEL_LEFT, 366, PANEL_WIDTH, 26)]
    # The booster bar stays put with its slots, which are widgets of their own.
    # Its back lets the panel's hit test cover the bar, so its buttons get
    # their clicks.
    bar = group("booster_panel", [sprite("bar_back", "PopupPanel", -6, -6, 4, 0.1, 0.1, 0.18, 0.9, sx=0.5833, sy=0.56)],
                PANEL_LEFT, 600)
    return [group("panel", content).replace(frames(0, 0, 0), slide, 1), bar]


def write_panel():
    objects = ingame_panel()
    objects.append('<markers><marker name="show"><playList><entry name="panel" from="0" to="15"/></playList></marker></markers>')
    write("ingame_ui_scene.xml", "The panel beside a level's board: goal slots, the time left with its bar, the score, "
          "the additional goal and the place of the booster buttons; \"show\" slides it in.", objects)


def main():
    write("achiv_wnd_scene.xml", "Achievements: the header, three filters, the list in \"stencil\" and its bar.", achiv_window())
    write("achiv_item_scene.xml", "One achievement of the list: texts, part marks, progress, take button and bounty.", achiv_item())
    write("achiv_reward_wnd_scene.xml", "The reward just taken: crystals and chips.", achiv_reward())
    write("entity_unlock_scene.xml", "What a won level unlocked: one group per totem, bonus and booster, and OK.", entity_unlock())
    write("kies_wnd_scene.xml", "The keys collected: \"key_panel/key_count\" and one \"key\" per slot under \"kies\".", kies())
    write("info_wnd_scene.xml", "A text with its \"scroller\" and close button.", info())
    write_panel()


if __name__ == "__main__":
    main()
