"""End-to-end tests of the program on an ordinary desktop: a 1366x768 screen, a start with
or without a terminal, keyboard-only use, and the window's class.
Usage: desktop_test.py PATH_TO_SETUP"""

import os
import sys
import unittest

import gui_test
import harness
from gui_test import WindowCase

DISPLAY = None
SCREEN_WIDTH, SCREEN_HEIGHT = 1366, 768

README = b"Quorvane setup\n\n    Pick a choice in each group; it is written at once.\n"

# Forty groups of two choices, in rows of three; the last group has setting blocks.
GROUPS = ["group%02d" % number for number in range(1, 41)]
FORTY_GROUPS = ("".join(
    ["#groups %s\n" % " ".join(GROUPS)] +
    ["#cat %s %s_a %s_b\n#set %s %s_a\n" % ((group,) * 5) for group in GROUPS]) +
    "#endheader\n<!-- #group40_a -->\na\n<!-- #end -->\n<!-- #group40_b\nb\n#end -->\n").encode()
# After the second choice is picked in every group.
ALL_PICKED = gui_test.switched(
    FORTY_GROUPS, *[(b"#set %s %s_a" % (group, group), b"#set %s %s_b" % (group, group))
                    for group in map(str.encode, GROUPS)],
    (b"<!-- #group40_a -->\na\n<!-- #end -->\n<!-- #group40_b\nb\n#end -->",
     b"<!-- #group40_a\na\n#end -->\n<!-- #group40_b -->\nb\n<!-- #end -->"))


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay(SCREEN_WIDTH, SCREEN_HEIGHT)


def tearDownModule():
    DISPLAY.stop()


def laid_out(session):
    """Waits until the buttons have their places: the window is up, and its widgets are
    there, before it has been laid out."""
    harness.wait_for("the window laid out", lambda: all(
        harness.on_screen(button)[1] >= 0 for button in session.find("push button")))
    return session


def inside(inner, outer):
    """Whether the first (left, top, right, bottom) lies within the second."""
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and
            inner[2] <= outer[2] and inner[3] <= outer[3])


class ScreenSizeTest(WindowCase):
    def test_rows_taller_than_the_screen_scroll_and_the_keyboard_reaches_every_control(self):
        session = laid_out(self.open(FORTY_GROUPS))
        screen = (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)
        _, y, _, height = harness.window_geometry(session.window)
        self.assertLessEqual(y + height, SCREEN_HEIGHT)
        buttons = session.find("push button")
        for button in buttons:
            self.assertTrue(inside(harness.on_screen(button), screen), button.get_name())
        pane = harness.on_screen(session.rows_pane())
        combos = [session.combo(group) for group in GROUPS]
        labels = {label.get_name(): label for label in session.find("label")}
        self.assertFalse(inside(harness.on_screen(combos[-1]), pane))
        # A screen reader names each drop-down by its group's label.
        for group, combo in zip(GROUPS, combos):
            names = [relation.get_target(0).get_name() for relation in combo.get_relation_set()
                     if relation.get_relation_type() == harness.Atspi.RelationType.LABELLED_BY]
            self.assertEqual(names, [group])

        # The first drop-down has the focus from the start; Tab goes from drop-down to
        # drop-down in reading order, the one it reaches is scrolled into view, and a key
        # picks its next choice.
        for group, combo in zip(GROUPS, combos):
            harness.xdotool("key", *(["Tab"] if combo != combos[0] else []), "Down")
            harness.wait_for(group + "_b shown", lambda: combo.get_name() == group + "_b")
            self.assertTrue(inside(harness.on_screen(combo), pane), group)
            self.assertTrue(inside(harness.on_screen(labels[group]), pane), group)
        self.assertFileBecomes(ALL_PICKED)
        for button in buttons:
            harness.xdotool("key", "Tab")
            harness.wait_for("the focus on " + button.get_name(), lambda: self.focused(button))
        harness.xdotool("key", "space")
        self.assertEqual(session.wait_exit(), 0)

    @staticmethod
    def focused(accessible):
        return accessible.get_state_set().contains(harness.Atspi.StateType.FOCUSED)

    def test_the_example_opens_at_its_size_with_its_rows(self):
        example = harness.directory_files(gui_test.ExampleTest.EXAMPLE)
        laid_out(self.launch(example).wait_for_window())
        self.assertEqual(harness.window_geometry(self.session.window)[2:], (600, 400))
        # Every row shows whole in the rows' scrolling area.
        pane = harness.on_screen(self.session.rows_pane())
        labels = {label.get_name(): label for label in self.session.find("label")}
        for group, _ in sum(self.session.rows(), []):
            for part in (labels[group], self.session.combo(group)):
                self.assertTrue(inside(harness.on_screen(part), pane), group)
        self.assertEqual(self.session.rows(), [
            [("Resolution", "800 x 600"), ("Detail", "Medium detail"),
             ("Textures", "Compressed textures")],
            [("Sound", "Stereo speakers"), ("Controls", "Keyboard and mouse")]])


class ReadmeTest(WindowCase):
    """The readme button, with a stand-in pager on the search path that records how it was
    started."""

    README_TITLE = "documentation/readme.txt"

    def start_from(self, terminal_input, terminal_output, readme=README, pager=True):
        files = {"setup.config": gui_test.SETTINGS % 3, "game.conf": gui_test.GAME}
        if readme is not None:
            files["documentation/readme.txt"] = readme
        self.installation = harness.Installation(gui_test.PROGRAM, files)
        self.addCleanup(self.installation.remove)
        self.record = os.path.join(self.installation.root, "pager-record")
        if pager:
            less = os.path.join(self.installation.bin, "less")
            self.installation.write(
                less, b'#!/bin/sh\n{ printf "%%s\\n" "$@"; pwd; echo $$; } > %s\nexit 7\n'
                % self.record.encode())
            os.chmod(less, 0o755)
        # Without the pager, the search path holds nothing else either.
        self.session = harness.TerminalSession(self.installation, terminal_input,
                                               terminal_output, inherit_path=pager)
        self.addCleanup(self.session.stop)
        return laid_out(self.session.wait_for_window())

    def readme_window(self, by_key=False):
        """Clicks the readme button, or presses its access key, and returns the window that
        then shows, and its text."""
        session = self.session
        main_window = session.window
        if by_key:
            harness.xdotool("key", "alt+r")
        else:
            session.click(session.button("Save Settings And View Readme"))
        windows = harness.wait_for("the readme window", lambda: [
            window for window in session._windows_while_running() if int(window) != main_window])
        self.assertEqual(harness.xdotool("getwindowname", windows[0]).rstrip("\n"),
                         self.README_TITLE)
        # The main window has closed.
        self.assertEqual(session.visible_windows(), windows)
        frame = harness.wait_for("the readme's frame", lambda: [
            frame for frame in session._children(session.app)
            if frame.get_name() == self.README_TITLE])[0]
        # Read-only, monospace, wrapped at the window's edge, away from it, and scrollable.
        text = session.find("text", frame)[0]
        attributes = text.get_default_attributes()
        self.assertEqual([attributes[name] for name in (
            "editable", "family-name", "wrap-mode", "left-margin", "right-margin")],
            ["false", "monospace", "word_char", "12", "12"])
        self.assertEqual(session._children(session.find("scroll pane", frame)[0])[0], text)
        return int(windows[0]), text

    def assertClosingEndsWith0(self, window):
        harness.send_close_request(window)
        self.assertEqual(self.session.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.record), "the pager was started")

    def test_without_a_terminal_the_readme_opens_in_a_window_of_its_own(self):
        for terminal_input, terminal_output in [(False, False), (True, False), (False, True)]:
            with self.subTest(terminal_input=terminal_input, terminal_output=terminal_output):
                self.start_from(terminal_input, terminal_output)
                window, text = self.readme_window()
                self.assertEqual(text.get_text(0, -1), README.decode())
                self.assertClosingEndsWith0(window)
                self.assertEqual(self.session.stderr_text(), "")

    def test_its_access_key_opens_the_readme_and_escape_or_ctrl_w_closes_it(self):
        for key in ("Escape", "ctrl+w"):
            with self.subTest(key=key):
                self.start_from(False, False)
                window, _ = self.readme_window(by_key=True)
                harness.xdotool("windowfocus", "--sync", window)
                harness.xdotool("key", key)
                self.assertEqual(self.session.wait_exit(), 0)
                self.assertEqual(self.session.stderr_text(), "")

    def test_a_readme_that_cannot_be_read_shows_the_systems_reason(self):
        for a_directory, reason in [(False, "No such file or directory"),
                                    (True, "Is a directory")]:
            with self.subTest(reason=reason):
                self.start_from(False, False, readme=None)
                if a_directory:
                    os.makedirs(self.installation.path("documentation/readme.txt"))
                window, text = self.readme_window()
                message = "Unable to read from documentation/readme.txt: %s\n" % reason
                self.assertEqual(text.get_text(0, -1), message)
                self.assertClosingEndsWith0(window)
                self.assertEqual(self.session.stderr_text(), message)

    def test_from_a_terminal_the_pager_replaces_the_process(self):
        session = self.start_from(True, True)
        session.click(session.button("Save Settings And View Readme"))
        # The pager's status is the process's: the program was replaced, not forked.
        self.assertEqual(session.wait_exit(), 7)
        with open(self.record) as recorded:
            self.assertEqual(recorded.read(), "documentation/readme.txt\n%s\n%d\n" % (
                self.installation.work, session.process.pid))
        self.assertNothingWritten()

    def test_from_a_terminal_without_a_pager_the_readme_opens_in_a_window(self):
        self.start_from(True, True, pager=False)
        window, text = self.readme_window()
        self.assertEqual(text.get_text(0, -1), README.decode())
        self.assertClosingEndsWith0(window)


def replace_by_rename(path, content):
    with open(path + ".new", "wb") as new:
        new.write(content)
    os.rename(path + ".new", path)


class KeyboardTest(WindowCase):
    """The window by keyboard alone, and what a screen reader learns of it."""

    def test_the_first_arrow_key_picks_in_the_first_group(self):
        self.open()
        harness.xdotool("key", "Down")
        self.assertFileBecomes(gui_test.VIDEO_HIGH)

    def test_access_keys_pick_in_their_groups_and_press_the_buttons(self):
        # A group takes the first free letter of a word of its name, else any free one; the
        # buttons keep R and X for themselves.
        groups = [("Video", "v"), ("Sound", "s"), ("Shadows", "h"), ("Resolution", "e"),
                  ("a_b", "a")]
        game = b"#groups %s\n" % b" ".join(group.encode() for group, _ in groups)
        game += b"".join(b"#cat %s %s1 %s2\n#set %s %s1\n" % ((group.encode(),) * 5)
                         for group, _ in groups)
        session = self.open(game)
        self.assertEqual([label.get_name() for label in session.find("label")][1:],
                         [group for group, _ in groups])
        for group, key in groups:
            harness.xdotool("key", "alt+" + key, "Down")
        self.assertFileBecomes(gui_test.switched(game, *[
            (b"#set %s %s1" % ((group.encode(),) * 2), b"#set %s %s2" % ((group.encode(),) * 2))
            for group, _ in groups]))
        harness.xdotool("key", "alt+x")
        self.assertEqual(session.wait_exit(), 0)

    def test_every_control_has_a_name_that_a_screen_reader_can_say(self):
        # A warning about shared names brings a message bar with its close button; the
        # second drop-down shows no choice.
        session = self.open(b"#groups Shadows Textures\n#cat Shadows Low High\n"
                            b"#cat Textures Low High\n#set Shadows Low\n")
        controls = []

        def walk(node):
            focusable = node.get_state_set().contains(harness.Atspi.StateType.FOCUSABLE)
            if focusable or node.get_role_name() in ("push button", "combo box"):
                controls.append(node)
            if node.get_role_name() != "combo box":
                for child in session._children(node):
                    walk(child)

        def said(control):
            """A drop-down is named by its group's label, whatever it shows."""
            for relation in control.get_relation_set():
                if relation.get_relation_type() == harness.Atspi.RelationType.LABELLED_BY:
                    return relation.get_target(0).get_name()
            return control.get_name()

        walk(session.app)
        self.assertEqual([(control.get_role_name(), said(control)) for control in controls], [
            ("push button", "Close the message"), ("combo box", "Shadows"),
            ("combo box", "Textures"), ("push button", "Save Settings And View Readme"),
            ("push button", "Save Settings and Exit")])

    def test_each_message_is_announced_also_in_a_bar_already_open(self):
        session = self.open()
        announcements = harness.Announcements(session)
        self.addCleanup(announcements.close)
        path = self.installation.path("game.conf")
        os.remove(path)
        announcements.wait_for("info bar", 1)
        replace_by_rename(path, gui_test.VIDEO_HIGH)
        harness.wait_for("the file read again", lambda: session.rows() == [
            [("Video", "High detail"), ("Sound", "on")]])
        # The bar's close button, before the first drop-down, keeps the focus.
        close = session.find("push button", session.find("info bar")[0])[0]
        harness.xdotool("key", "shift+Tab")
        harness.wait_for("the focus on the close button",
                         lambda: ScreenSizeTest.focused(close))
        os.remove(path)
        announcements.wait_for("info bar", 2)
        self.assertEqual(harness.message_texts(session), ["Unable to read from game.conf\n"
                                                          "Unable to read from game.conf"])
        session.sync()
        self.assertTrue(ScreenSizeTest.focused(close))


class WindowClassTest(WindowCase):
    def test_program_and_window_class_are_setup_whatever_the_directory_is_called(self):
        session = self.open()
        self.assertNotEqual(os.path.basename(self.installation.install), "setup")
        self.assertEqual(harness.window_class(session.window), '"setup", "Setup"')

    def test_toolkit_options_reach_the_toolkit_and_ps_sees_the_whole_command_line(self):
        args = ["--name", "game", "--class=Game", "--g-fatal-warnings",
                "--display", os.environ["DISPLAY"]]
        session = self.launch({"setup.config": gui_test.SETTINGS % 3, "game.conf": gui_test.GAME},
                              args=args).wait_for_window()
        self.assertEqual(harness.window_class(session.window), '"game", "Game"')
        with open("/proc/%d/cmdline" % session.process.pid, "rb") as cmdline:
            self.assertEqual(cmdline.read().split(b"\0")[:-1], [
                os.path.join(self.installation.install, "setup").encode(),
                *map(str.encode, args)])
        session.close()
        self.assertEqual(session.wait_exit(), 0)
        self.assertEqual(session.stderr_text(), "")

    def test_an_unknown_option_alone_ends_with_status_2_and_opens_no_window(self):
        for option in ("--lst", "-x"):
            with self.subTest(option=option):
                creations = harness.WindowCreations()
                self.addCleanup(creations.close)
                session = self.launch({"setup.config": gui_test.SETTINGS % 3,
                                       "game.conf": gui_test.GAME}, args=[option])
                self.assertEqual(session.wait_exit(), 2)
                self.assertEqual(session.stderr_text(), (
                    "Unknown option %s\n"
                    "Usage: setup [--list] [--get GROUP] [--set GROUP=CHOICE] [--check]...\n"
                    'Run "setup --help" for what each option does.\n') % option)
                self.assertEqual(creations.count(), 0)


if __name__ == "__main__":
    gui_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
