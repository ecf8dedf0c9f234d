"""The window on screens of several sizes, at several scales: it opens inside the screen,
with both buttons and every message in sight and nothing drawn over anything, also once
a message arrives. The real program under virtual X servers, read through the
accessibility bus. Usage: screen_test.py PATH_TO_SETUP"""

import itertools
import os
import sys
import unittest

import gui_test
import harness
from gui_test import WindowCase

DISPLAY = None

# Each screen size, in device pixels, with the scales to try on it: GDK_SCALE doubles
# every widget, GDK_DPI_SCALE only the text.
SCREENS = [
    ((800, 600), [{}, {"GDK_DPI_SCALE": "1.5"}]),
    ((1366, 768), [{}, {"GDK_SCALE": "2"}]),
    ((2560, 1440), [{"GDK_SCALE": "2"}]),
]
GROUP_COUNTS = (5, 40)


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay(640, 480)


def tearDownModule():
    DISPLAY.stop()


def shared_names_game(count):
    """`count` groups that all offer the choices "low" and "high": the window warns, from
    the start, that they share these names."""
    groups = ["group%02d" % number for number in range(1, count + 1)]
    return ("#groups %s\n" % " ".join(groups) +
            "".join("#cat %s low high\n#set %s low\n" % (group, group) for group in groups) +
            "#endheader\n<!-- #low -->\nlow\n<!-- #end -->\n<!-- #high\nhigh\n#end -->\n"
            ).encode()


def inside(inner, outer):
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and
            inner[2] <= outer[2] and inner[3] <= outer[3])


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def layout_faults(session, screen, scale, whole_messages=True):
    """What is wrong with the window's layout on the screen, in words; empty when nothing
    is. The window's geometry is in device pixels, the accessible places in the toolkit's
    units, which the scale divides. Without `whole_messages`, the messages may scroll in
    their area."""
    faults = []
    x, y, width, height = harness.window_geometry(session.window)
    if not inside((x, y, x + width, y + height), (0, 0) + screen):
        faults.append("the window %r is not inside the screen %r" % ((x, y, width, height),
                                                                      screen))
    view = (0, 0, screen[0] // scale, screen[1] // scale)
    frame = harness.on_screen(session.app.get_child_at_index(0))
    parts = [("the message area", session.message_pane()), ("the rows", session.rows_pane()),
             ("the notice", session.find("label")[0])]
    parts += [(button.get_name(), button) for button in session.find("push button")
              if button.get_name().startswith("Save")]
    places = [(name, harness.on_screen(part)) for name, part in parts]
    for name, place in places:
        if not (inside(place, frame) and inside(place, view)):
            faults.append("%s %r is not inside the window %r and the screen %r" % (
                name, place, frame, view))
    for (name, place), (other, other_place) in itertools.combinations(places, 2):
        if overlap(place, other_place):
            faults.append("%s %r and %s %r overlap" % (name, place, other, other_place))
    for bar in session.find("info bar") if whole_messages else []:
        if not inside(harness.on_screen(bar), places[0][1]):
            faults.append("the message %r is not whole in the message area" % bar.get_name())
    if not inside(harness.on_screen(session.combo("group01")), places[1][1]):
        faults.append("the first row is out of sight")
    return faults


class ScreenTableTest(WindowCase):
    def assertLaidOut(self, session, screen, scale, whole_messages=True):
        def faults():
            return layout_faults(session, screen, scale, whole_messages)
        try:
            harness.wait_for("the layout", lambda: not faults())
        except AssertionError:
            self.assertEqual(faults(), [])

    def test_window_fits_the_screen_with_its_messages_at_any_scale(self):
        for screen, environments in SCREENS:
            with harness.OtherScreen(*screen):
                for environment, count in itertools.product(environments, GROUP_COUNTS):
                    with self.subTest(screen=screen, environment=environment, groups=count):
                        session = self.check(screen, environment, count)
                        session.close()
                        self.assertEqual(session.wait_exit(), 0)

    def test_messages_taller_than_the_room_left_scroll_in_their_area(self):
        # 320 by 240 in the toolkit's units: the warning alone is taller than the room that
        # the notice, the first row and the buttons leave.
        with harness.OtherScreen(640, 480):
            session = self.check((640, 480), {"GDK_SCALE": "2"}, 40, whole_messages=False)
            self.assertGreater(harness.on_screen(session.find("info bar")[0])[3],
                               harness.on_screen(session.message_pane())[3])

    def check(self, screen, environment, count, whole_messages=True):
        installation = harness.Installation(gui_test.PROGRAM, {
            "setup.config": gui_test.SETTINGS % 3, "game.conf": shared_names_game(count)})
        self.addCleanup(installation.remove)
        session = harness.Session(installation, extra_env=environment)
        self.addCleanup(session.stop)
        session.wait_for_window()
        scale = int(environment.get("GDK_SCALE", "1"))
        warning = harness.message_texts(session)
        self.assertEqual(len(warning), 1)
        self.assertIn('The choices "low" and "high" each belong to group01', warning[0])
        self.assertLaidOut(session, screen, scale, whole_messages)
        # A message that arrives later takes its room from the rows.
        os.remove(installation.path("game.conf"))
        harness.wait_for("the error", lambda: len(harness.message_texts(session)) == 2)
        self.assertLaidOut(session, screen, scale, whole_messages)
        return session


if __name__ == "__main__":
    gui_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
