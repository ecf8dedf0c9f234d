"""Where the game file in use is a per-user copy, the window marks each group whose choice
differs from the installation's copy, and resets a group to it from its drop-down's menu.
Usage: marks_test.py PATH_TO_SETUP"""

import os
import subprocess
import sys
import unittest

import gui_test
import harness
from gui_test import GAME, SOUND_OFF, SOUND_ON_TO_OFF, VIDEO_HIGH, switched

DISPLAY = None

# The per-user copy: Video and Sound both moved away from the installation's GAME.
CHANGED = switched(VIDEO_HIGH, *SOUND_ON_TO_OFF)


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay()


def tearDownModule():
    DISPLAY.stop()


def read(path):
    with open(path, "rb") as source:
        return source.read()


def is_bold(label):
    attributes = harness.Atspi.Text.get_attribute_run(label, 0, False)[0]
    return attributes.get("weight") == "700"


class MarksTest(gui_test.WindowCase):
    def open_with_copy(self, in_use, installed=GAME):
        """The window on the per-user copy `in_use`, beside the installation's own copy
        `installed`; either may be None, for no such copy."""
        files = {"setup.config": gui_test.SETTINGS % 3}
        if in_use is not None:
            files["game.conf"] = in_use
        self.installation = harness.Installation(gui_test.PROGRAM, files)
        self.addCleanup(self.installation.remove)
        if installed is not None:
            harness.Installation.write(os.path.join(self.installation.install, "game.conf"),
                                       installed)
        self.session = harness.Session(self.installation)
        self.addCleanup(self.session.stop)
        return self.session.wait_for_window()

    def marks(self, session):
        """Per group: whether its name is bold, and its drop-down's description."""
        labels = {label.get_name(): label for label in session.find("label")}
        return {group: (is_bold(labels[group]), session.combo(group).get_description())
                for group in ("Video", "Sound")}

    def set_on_a_copy(self, content, assignment):
        """The game file `content` after "setup --set ASSIGNMENT" on a copy of it."""
        copy = harness.Installation(gui_test.PROGRAM, {"setup.config": gui_test.SETTINGS % 3,
                                                       "game.conf": content})
        self.addCleanup(copy.remove)
        subprocess.run([os.path.join(copy.install, "setup"), "--set", assignment],
                       cwd=copy.root, env=harness.environment_for_program(os.environ["PATH"]),
                       check=True, capture_output=True)
        return copy.read("game.conf")

    def open_menu(self, session, keys_or_button):
        """Opens the drop-down's menu with the keys or the mouse, and returns its item."""
        baseline = len(session.visible_windows())
        keys_or_button()
        harness.wait_for("the menu", lambda: len(session.visible_windows()) > baseline)
        return harness.wait_for("the menu's item", lambda: [
            item for item in session.find("menu item")
            if item.get_name().startswith("Reset")])[0]

    def test_changed_groups_are_marked_and_each_resets_to_exactly_the_shipped_choice(self):
        session = self.open_with_copy(CHANGED)
        self.assertEqual(self.marks(session), {
            "Video": (True, "Changed from the game's choice: Low detail"),
            "Sound": (True, "Changed from the game's choice: on")})
        # The keyboard: the first drop-down has the focus, and Shift+F10 opens its menu,
        # with the reset selected.
        expected = self.set_on_a_copy(CHANGED, "Video=low")
        item = self.open_menu(session, lambda: harness.xdotool("key", "shift+F10"))
        self.assertEqual(item.get_name(), "Reset to the game's choice (Low detail)")
        harness.xdotool("key", "Return")
        self.assertFileBecomes(expected)
        harness.wait_for("Video's mark to go", lambda: not self.marks(session)["Video"][0])
        self.assertEqual(self.marks(session), {
            "Video": (False, ""), "Sound": (True, "Changed from the game's choice: on")})
        # The mouse: a right click on the drop-down.
        expected = self.set_on_a_copy(expected, "Sound=on")
        self.assertEqual(expected, GAME)
        item = self.open_menu(session, lambda: session.click(session.combo("Sound"), 3))
        session.click(item)
        self.assertFileBecomes(expected)
        harness.wait_for("Sound's mark to go", lambda: not self.marks(session)["Sound"][0])
        self.assertEqual(self.marks(session), {"Video": (False, ""), "Sound": (False, "")})
        # A group as shipped offers its reset, but not to be picked.
        item = self.open_menu(session, lambda: session.click(session.combo("Sound"), 3))
        self.assertFalse(item.get_state_set().contains(harness.Atspi.StateType.SENSITIVE))

    def test_without_a_separate_copy_nothing_is_marked_nor_offered(self):
        # No copy in the installation; or no per-user copy, so that the installation's is
        # the file in use.
        for in_use, installed in ((CHANGED, None), (None, CHANGED)):
            with self.subTest(per_user_copy=in_use is not None):
                session = self.open_with_copy(in_use, installed)
                self.assertEqual(self.marks(session), {"Video": (False, ""),
                                                       "Sound": (False, "")})
                # Shift+F10 opens no menu: the next key picks in the focused drop-down.
                harness.xdotool("key", "shift+F10", "Up")
                path = (self.installation.path("game.conf") if in_use else
                        os.path.join(self.installation.install, "game.conf"))
                harness.wait_for("the pick", lambda: read(path) == SOUND_OFF)

if __name__ == "__main__":
    gui_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
