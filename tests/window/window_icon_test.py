"""The installed program's window shows the installed icon: installed into a temporary
prefix and started from there, with that prefix's share directory where the toolkit looks
for icons, the window carries the icon's pixels for task bars and window lists; without
the icon installed it carries none, so the test tells the two apart.
Usage: window_icon_test.py BUILD_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

BUILD = None
DISPLAY = None
# The icon's background, as the window's icon property holds it (ARGB).
ICON_BLUE = 0xff2f5d8a
GAME = (b"#groups Sound\n#cat Sound off stereo\n#set Sound off\n#endheader\n")
SETTINGS = b"program_name Quorvane\nconfig_file game.conf\ntemp_file game.temp\n"


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay()


def tearDownModule():
    DISPLAY.stop()


def window_icons(window):
    """The window's icons as (width, height, pixels), from its _NET_WM_ICON property."""
    line = subprocess.run(["xprop", "-len", "16777216", "-id", str(window), "-f", "_NET_WM_ICON", "32c",
                           "=$0+\n", "_NET_WM_ICON"], capture_output=True, text=True,
                          check=True).stdout
    if "=" not in line:
        return []
    values = [int(value) for value in line.split("=", 1)[1].split(",")]
    icons = []
    while len(values) >= 2:
        width, height = values[:2]
        icons.append((width, height, values[2:2 + width * height]))
        values = values[2 + width * height:]
    return icons


class WindowIconTest(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="setup-prefix-")
        self.addCleanup(shutil.rmtree, self.prefix)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        saved = {name: os.environ.get(name) for name in ("XDG_DATA_DIRS", "XDG_DATA_HOME")}
        self.addCleanup(self.restore_environment, saved)

    @staticmethod
    def restore_environment(saved):
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def icons_of_window(self, data_dirs):
        # The user's own data directory stays out of the way: an installation under
        # ~/.local would give the window its icon.
        empty = tempfile.mkdtemp(prefix="setup-data-home-")
        self.addCleanup(shutil.rmtree, empty)
        os.environ["XDG_DATA_DIRS"] = data_dirs
        os.environ["XDG_DATA_HOME"] = empty
        installation = harness.Installation(
            os.path.join(self.prefix, "bin", "setup"),
            {"setup.config": SETTINGS, "game.conf": GAME})
        self.addCleanup(installation.remove)
        session = harness.Session(installation)
        self.addCleanup(session.stop)
        session.wait_for_window()
        return window_icons(session.window)

    def test_the_window_shows_the_installed_icon(self):
        icons = self.icons_of_window(os.path.join(self.prefix, "share") + ":/usr/share")
        self.assertTrue(icons, "the window has no icon")
        for width, height, pixels in icons:
            self.assertEqual(len(pixels), width * height)
            # The rounded square's blue fills much of the icon; no stock icon has it.
            self.assertGreater(pixels.count(ICON_BLUE), width * height // 10,
                               "the %dx%d icon is not the program's" % (width, height))

    def test_without_the_icon_installed_the_window_has_none(self):
        # Not /usr/share: the package may be installed on this machine. An empty data
        # directory holds no icon of the program's, whatever is installed.
        nowhere = tempfile.mkdtemp(prefix="setup-no-data-")
        self.addCleanup(shutil.rmtree, nowhere)
        self.assertEqual(self.icons_of_window(nowhere), [])


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
