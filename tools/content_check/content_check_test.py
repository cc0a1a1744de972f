#!/usr/bin/env python3
"""The content check on a small broken content folder: each kind of fault is
reported once, on its own line, and nothing sound is."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "content_check.py")
FIXTURE = os.path.join(HERE, "fixture")


def run(*arguments):
    done = subprocess.run([sys.executable, TOOL, "--quiet", *arguments], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


class ContentCheck(unittest.TestCase):
    def test_each_fault_of_the_broken_folder_is_reported(self):
        code, lines = run("--media", FIXTURE, "--code", os.path.join(FIXTURE, "code"))
        self.assertEqual(code, 1)
        self.assertEqual(
            lines,
            [
                # The code asks for a key no language has; its event name is no text.
                "code/greeting.cpp: text key HELLO_BYE is missing in language de",
                "code/greeting.cpp: text key HELLO_BYE is missing in language en",
                "filelist.lua: package script /packages/gone.lua does not exist",
                "packages/default.lua: gone_png names /textures/gone.png, which does not exist",
                # A room button whose part, not the button, has the marker,
                # and a temple without its locked look.
                "room_one_xml: room button 'room_two_xml' lacks the marker 'click' the code plays",
                "room_one_xml: temple 'red_temple' lacks the marker 'locked_idle' the code plays",
                # The panel's key frame drops its depth and comes over the text.
                "scenes/lesson.xml: a key frame of 'panel' leaves out its depth 9",
                "scenes/panel.xml: resource missing_png is named but no package script defines it",
                # One language lacks the key; a text shown as written needs none.
                "scenes/panel.xml: text key HELLO_TITLE is missing in language de",
                "scenes/torn.xml: cannot be read as XML (duplicate attribute: line 2, column 41)",
                "token_red_xml: token layer scene lacks the marker 'hint' the code plays",
                # Buttons that would answer at their corner only; a label
                # reads its size, and a well-made button passes.
                'ui/window.lua: UIButton "btn_flat" has an empty click area { 0, 0, 120, 0 }',
                'ui/window.lua: UIButton "btn_sized" has no customClientRect (it gives a "size", which it does not read)',
                'ui/window.lua: UICheckBox id has no customClientRect (it gives a "size", which it does not read)',
                # A wall without its first stage; its stage 2 is not its
                # last, and a path plays nothing.
                "wall_xml: WallGameElement scene lacks the marker 'destroy_stage1' the code plays",
            ],
        )

    def test_a_missing_folder_is_an_error_of_its_own(self):
        code, lines = run("--media", os.path.join(FIXTURE, "no_such_folder"))
        self.assertEqual((code, lines), (2, []))


if __name__ == "__main__":
    unittest.main()
