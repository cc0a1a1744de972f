#!/usr/bin/env python3
"""Checks that the game's content holds together before a player meets it.

usage: content_check.py [--media DIR] [--code DIR] [--quiet]

  --media DIR  the content folder (build/media after `make content`; the
               source content/media works for everything but generated art)
  --code DIR   the game's sources, whose quoted text keys are checked too

It reports, one line each, and ends with 1 when it found anything:
  - a file a package script lists that does not exist, and a package script
    filelist.lua names that does not exist;
  - a resource name that a layout, scene, level, map or configuration file,
    or the code by a known format, names and no package script defines;
  - a text key that a scene, level, configuration or the code asks for and a
    shipped language (a folder under text/) lacks;
  - a marker the code plays on a scene that the scene lacks: token layers,
    board elements by their kind, the scenes the code loads by name, and the
    map's rooms (the room, its room buttons, temples and triggers) and level
    icon; the look-up of a staged element's next stage, which tells its last
    stage by the marker's absence, is no fault;
  - in a scene that shows texts, a key frame of a node that leaves out the
    node's depth: the frame puts the node at depth 0, over the texts it was
    meant to lie behind;
  - in a layout, a button or check box without a click area: they take
    clicks only inside their "customClientRect" and read no "size", so one
    without it answers at a single point, its corner.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

# How a resource is named: lower case words ending in the kind of file.
RESOURCE = re.compile(r"^[a-z0-9][a-z0-9_]*_(xml|png|jpg|fnt|ogg|ogv|wav|fx|ui|txt|vs|ps|lua|lvl)$")
# How a text key is named: upper case words joined by underscores.
TEXT_KEY = re.compile(r"^[A-Z][A-Z0-9]*_[A-Z0-9_]*[A-Z0-9]$")
# One entry of a package script.
PACKAGE_ENTRY = re.compile(r'\{\s*name\s*=\s*"([^"]+)"\s*,\s*filename\s*=\s*"([^"]+)"')
PACKAGE_SCRIPT = re.compile(r'\{\s*"(/[^"]+\.lua)"\s*\}')
# What a layout names: a scene, a font, a file. (A widget's "text" is shown
# as written, not looked up.)
LAYOUT_RESOURCE = re.compile(r'\b(?:scene|font|filename|texture|sprite)\s*=\s*"([^"]+)"')
# Widgets that take clicks inside their client rectangle only, and the keys
# that give it.
CLICKED_CLASSES = ("UIButton", "UICheckBox")
CLICK_AREA_KEYS = ("customClientRect", "customContentRect")
CODE_LITERAL = re.compile(r'"([A-Z][A-Z0-9]*_[A-Z0-9_]*[A-Z0-9])"')

# Resources the code names by a format, with the values it fills in: the totem
# bar's clips for each colour, upgrade level 0..4 and clip 1..3, with alpha.
CODE_FORMATS = {
    "%stotem_lvl%i_%02d_ogv": [
        f"{colour}totem_lvl{level}_{clip:02d}{alpha}_ogv"
        for colour in ("green", "blue", "white", "yellow", "red", "orange", "purple")
        for level in range(5)
        for clip in (1, 2, 3)
        for alpha in ("", "_alpha")
    ],
}

# Markers the code plays on every scene of a kind. Token layers: each layer
# of a token is told when it comes, idles, is chosen, shown as a hint, saddens
# with a lost level or a shuffle, and is destroyed.
TOKEN_LAYER_MARKERS = ("init", "idle1", "idle2", "select", "unselect", "hint", "sad_on", "sad_off", "destroy",
                       "destroy_by_bonus")

# Markers a board element plays by its kind (the type name of its definition).
# A staged kind plays stage 1 first; it looks up the stage after the one it
# plays only to learn whether the element survives.
ELEMENT_MARKERS = {
    "SingleTileGameElement": ("destroy",),
    "DoubleTileGameElement": ("destroy",),
    "WallGameElement": ("destroy_stage1",),
    "CellChainGameElement": ("destroy_stage1",),
    "ArcheologyItemGameElement": ("destroy",),
    "InteriorDoorGameElement": ("open_door",),
}

# Scenes the code loads by their resource name, with the markers it plays on
# their root.
NAMED_SCENE_MARKERS = {
    "firefly_xml": ("fly", "destroy"),
    "available_move_hint_hor_xml": ("appear", "idle", "dissappear"),
    "available_move_hint_ver_xml": ("appear", "idle", "dissappear"),
    "modal_ui_shader_scene_xml": ("show", "hide"),
    "get_achiv_scene_xml": ("show",),
}

# The map: every room scene plays "idle" on its root; each child of its
# "buttons" node is a room button that plays "click" when pressed; a temple
# shows its state and its unlock; each child of a layer's "triggers" node
# plays "trigger" when clicked; the level icon template plays its own three.
MAP_CONFIG = os.path.join("map", "map_config.xml")
ROOM_MARKERS = ("idle",)
ROOM_BUTTON_MARKERS = ("click",)
TEMPLE_MARKERS = ("idle", "locked_idle", "unlock")
TEMPLE_NAMES = ("red_temple", "dinamite_temple", "green_temple", "coins_temple", "blue_totem", "moves_temple",
                "yellow_totem", "lightning_temple", "orange_temple", "time_tempe", "purple_totem", "color_temple",
                "white_temple", "gold_templete")
TRIGGER_MARKERS = ("trigger",)
LEVEL_ICON = ("tutorial_level_icon_xml", ("unlock", "idle", "onClick"))


def relative(root, path):
    return os.path.relpath(path, root)


def files_under(root, folder, suffixes):
    base = os.path.join(root, folder)
    for directory, _, names in os.walk(base):
        for name in sorted(names):
            if name.endswith(suffixes):
                yield os.path.join(directory, name)


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def parse_xml(path, problems, root):
    try:
        return ET.parse(path).getroot()
    except (ET.ParseError, OSError) as error:
        problems.append(f"{relative(root, path)}: cannot be read as XML ({error})")
        return None


class Content:
    def __init__(self, media):
        self.media = media
        self.problems = []
        self.resources = {}  # name -> package script that defines it
        self.files = {}  # name -> the file it names
        self.parsed = {}  # path -> its root element, or None when unreadable
        self.languages = {}  # language -> set of keys

    def report(self, line):
        self.problems.append(line)

    # ------------------------------------------------------------ resources
    def read_packages(self):
        listing = os.path.join(self.media, "filelist.lua")
        scripts = []
        if os.path.exists(listing):
            for script in PACKAGE_SCRIPT.findall(read_text(listing)):
                if not os.path.exists(os.path.join(self.media, script.lstrip("/"))):
                    self.report(f"filelist.lua: package script {script} does not exist")
                scripts.append(script)
        listed = {os.path.normpath(os.path.join(self.media, s.lstrip("/"))) for s in scripts}
        for path in files_under(self.media, "packages", (".lua",)):
            if os.path.normpath(path) not in listed and scripts:
                continue
            for name, filename in PACKAGE_ENTRY.findall(read_text(path)):
                self.resources.setdefault(name, relative(self.media, path))
                self.files[name] = filename
                if not os.path.exists(os.path.join(self.media, filename.lstrip("/"))):
                    self.report(f"{relative(self.media, path)}: {name} names {filename}, which does not exist")

    def need_resource(self, name, where):
        if name and RESOURCE.match(name) and name not in self.resources:
            self.report(f"{where}: resource {name} is named but no package script defines it")

    def check_resources(self):
        for where, element in self.content_xml():
            for node in element.iter():
                for attribute, value in node.attrib.items():
                    if attribute in ("filename", "v", "value", "scene", "font"):
                        self.need_resource(value, where)
        for path in self.layouts():
            where = relative(self.media, path)
            for name in LAYOUT_RESOURCE.findall(read_text(path)):
                self.need_resource(name, where)

    def content_xml(self):
        """Every readable XML file but the texts themselves, with where it is."""
        for path in files_under(self.media, "", (".xml",)):
            where = relative(self.media, path)
            if where.startswith(("packages", "text" + os.sep)):
                continue
            element = self.xml(path)
            if element is not None:
                yield where, element

    def layouts(self):
        for folder in ("ui", "shop", "map"):
            yield from files_under(self.media, folder, (".lua",))

    # ------------------------------------------------------------ text keys
    def read_languages(self):
        text = os.path.join(self.media, "text")
        if not os.path.isdir(text):
            self.report("text: no language folder")
            return
        for language in sorted(os.listdir(text)):
            folder = os.path.join(text, language)
            if not os.path.isdir(folder):
                continue
            keys = set()
            for path in files_under(text, language, (".xml",)):
                element = parse_xml(path, self.problems, self.media)
                if element is None:
                    continue
                for string in element.iter("string"):
                    key = string.findtext("text")
                    if key:
                        keys.add(key.strip())
            self.languages[language] = keys

    def need_key(self, key, where):
        for language, keys in self.languages.items():
            if key not in keys:
                self.report(f"{where}: text key {key} is missing in language {language}")

    def check_keys(self, code):
        for where, element in self.content_xml():
            for node in element.iter():
                shown = node.attrib.get("Text")
                if shown and node.attrib.get("LocaleEnable") == "1":
                    self.need_key(shown, where)
                value = node.attrib.get("v")
                if value and TEXT_KEY.match(value) and where.startswith(("config", "levels", "map")):
                    self.need_key(value, where)
        if code:
            self.check_code_keys(code)
            self.check_code_resources(code)

    def check_code_resources(self, code):
        for path in files_under(code, "", (".cpp", ".h")):
            text = read_text(path)
            for pattern, names in CODE_FORMATS.items():
                if pattern in text:
                    for name in names:
                        self.need_resource(name, relative(os.path.dirname(code.rstrip("/")), path))

    def check_code_keys(self, code):
        # A quoted name in the code is a text key when a shipped key starts
        # with the same word ("SHOP_", "WA_"): other upper-case names (event
        # and prototype names) share no word with the texts.
        words = {key.split("_")[0] + "_" for keys in self.languages.values() for key in keys}
        for path in files_under(code, "", (".cpp", ".h")):
            for key in sorted(set(CODE_LITERAL.findall(read_text(path)))):
                if key.split("_")[0] + "_" in words:
                    self.need_key(key, relative(os.path.dirname(code.rstrip("/")), path))

    # ------------------------------------------------------------ markers
    def xml(self, path):
        if path not in self.parsed:
            self.parsed[path] = parse_xml(path, self.problems, self.media)
        return self.parsed[path]

    def scene_root(self, name):
        if name not in self.files:
            return None
        path = os.path.join(self.media, self.files[name].lstrip("/"))
        if not os.path.exists(path):
            return None
        return self.xml(path)

    @staticmethod
    def own_markers(element):
        """The markers an element (a scene's root or one of its objects) owns."""
        markers = element.find("markers")
        return {m.attrib.get("name") for m in markers} if markers is not None else set()

    def scene_markers(self, name):
        element = self.scene_root(name)
        return None if element is None else self.own_markers(element)

    def need_markers(self, scene, markers, wanted, what):
        for marker in wanted:
            if marker not in markers:
                self.report(f"{scene}: {what} lacks the marker '{marker}' the code plays")

    def check_markers(self):
        prototypes = os.path.join(self.media, "config", "token_prototypes.xml")
        element = self.xml(prototypes) if os.path.exists(prototypes) else None
        if element is not None:
            for scene in sorted({n.attrib.get("v") for n in element.iter("mScene") if n.attrib.get("v")}):
                markers = self.scene_markers(scene)
                if markers is not None:  # else reported as a missing resource
                    self.need_markers(scene, markers, TOKEN_LAYER_MARKERS, "token layer scene")
        self.check_element_markers()
        for scene, wanted in sorted(NAMED_SCENE_MARKERS.items()):
            markers = self.scene_markers(scene)
            if markers is not None:
                self.need_markers(scene, markers, wanted, "scene")
        self.check_map_markers()

    def check_element_markers(self):
        definitions = os.path.join(self.media, "config", "game_elements.xml")
        element = self.xml(definitions) if os.path.exists(definitions) else None
        if element is None:
            return
        for definition in element.iter():
            kind = definition.find("mType")
            scene = definition.find("mSceneFileName")
            if kind is None or scene is None or not scene.attrib.get("v"):
                continue
            wanted = ELEMENT_MARKERS.get(kind.attrib.get("v"), ())
            markers = self.scene_markers(scene.attrib["v"])
            if markers is not None:
                self.need_markers(scene.attrib["v"], markers, wanted, f"{kind.attrib['v']} scene")

    def check_map_markers(self):
        config = os.path.join(self.media, MAP_CONFIG)
        element = self.xml(config) if os.path.exists(config) else None
        rooms = [r.attrib.get("name") for r in element.iter("room")] if element is not None else []
        for room in rooms:
            root = self.scene_root(room)
            if root is None:
                continue
            self.need_markers(room, self.own_markers(root), ROOM_MARKERS, "map room")
            for node in root.iter("Object"):
                name = node.attrib.get("name")
                if name in TEMPLE_NAMES:
                    self.need_markers(room, self.own_markers(node), TEMPLE_MARKERS, f"temple '{name}'")
                if name not in ("buttons", "triggers"):
                    continue
                children = node.find("Childs")
                for child in children.findall("Object") if children is not None else []:
                    if name == "buttons":
                        wanted, what = ROOM_BUTTON_MARKERS, "room button"
                    else:
                        wanted, what = TRIGGER_MARKERS, "trigger"
                    self.need_markers(room, self.own_markers(child), wanted, f"{what} '{child.attrib.get('name')}'")
        if rooms:
            icon, wanted = LEVEL_ICON
            markers = self.scene_markers(icon)
            if markers is not None:
                self.need_markers(icon, markers, wanted, "level icon")

    def check_depths(self):
        for where, element in self.content_xml():
            if element.tag != "Scene" or not any(n.get("type") == "Text" for n in element.iter("Object")):
                continue
            for node in element.iter("Object"):
                parameters = node.find("Parameters")
                depth = parameters.get("Z") if parameters is not None else None
                if depth is None or float(depth) == 0.0:
                    continue
                for attributes in node.iterfind("frames/frame/Attributes"):
                    if "Z" not in attributes.attrib:
                        self.report(f"{where}: a key frame of '{node.get('name')}' leaves out its depth {depth}")
                        break


    def check_click_areas(self):
        for path in self.layouts():
            where = relative(self.media, path)
            text = read_text(path)
            for match in re.finditer(r'\bclass\s*=\s*"([A-Za-z]+)"', text):
                if match.group(1) not in CLICKED_CLASSES:
                    continue
                keys = table_keys(text, match.start())
                name = keys.get("id", "(no id)")
                area = next((keys[k] for k in CLICK_AREA_KEYS if k in keys), None)
                if area is None:
                    given = " (it gives a \"size\", which it does not read)" if "size" in keys else ""
                    self.report(f"{where}: {match.group(1)} {name} has no customClientRect{given}")
                    continue
                # Only a rectangle written in numbers can be judged here.
                parts = [p.strip() for p in area.strip("{}").split(",")]
                if not all(re.fullmatch(r"-?\d+(?:\.\d+)?", p) for p in parts):
                    continue
                numbers = [float(p) for p in parts]
                if len(numbers) != 4 or numbers[2] <= numbers[0] or numbers[3] <= numbers[1]:
                    self.report(f"{where}: {match.group(1)} {name} has an empty click area {area}")


def table_keys(text, at):
    """The keys written directly in the innermost Lua table around offset
    `at`, each with its value's text: strings as their contents, tables with
    their braces."""
    depth = 0
    start = at
    while start > 0:
        start -= 1
        if text[start] == "}":
            depth += 1
        elif text[start] == "{":
            if depth == 0:
                break
            depth -= 1
    keys = {}
    position = start + 1
    depth = 0
    key = re.compile(r'\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*')
    while position < len(text):
        c = text[position]
        if c == '"':
            position = text.index('"', position + 1) + 1
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and (c in ",{" or position == start + 1 or text[position - 1] in ",{"):
            found = key.match(text, position if c != "," else position + 1)
            if found:
                value_at = found.end()
                if text.startswith('"', value_at):
                    keys[found.group(1)] = '"' + text[value_at + 1 : text.index('"', value_at + 1)] + '"'
                elif text.startswith("{", value_at):
                    keys[found.group(1)] = text[value_at : text.index("}", value_at) + 1]
                else:
                    keys[found.group(1)] = re.match(r"[^,}]*", text[value_at:]).group(0).strip()
                position = value_at
                continue
        position += 1
    return keys


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--media", default="build/media")
    parser.add_argument("--code", default=None)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.media):
        print(f"content_check: {args.media} is not a folder", file=sys.stderr)
        return 2
    content = Content(args.media)
    content.read_packages()
    content.read_languages()
    content.check_resources()
    content.check_keys(args.code)
    content.check_markers()
    content.check_depths()
    content.check_click_areas()
    for line in sorted(set(content.problems)):
        print(line)
    if not args.quiet:
        print(f"content_check: {len(set(content.problems))} problem(s) in {args.media}", file=sys.stderr)
    return 1 if content.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
