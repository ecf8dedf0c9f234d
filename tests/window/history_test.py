"""The window takes back its own picks, newest first, and never a change that another
program made since. Usage: history_test.py PATH_TO_SETUP"""

import os
import sys
import unittest

import gui_test
import harness
from gui_test import GAME, SOUND_ON_TO_OFF, VIDEO_HIGH, switched

DISPLAY = None


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay()


def tearDownModule():
    DISPLAY.stop()


def notification(session):
    """The texts of the notification of the last pick: its words, and its buttons."""
    shown = session.find("notification")
    if not shown:
        return None
    return ([label.get_name() for label in session.find("label", shown[0])],
            [button.get_name() for button in session.find("push button", shown[0])
             if button.get_state_set().contains(harness.Atspi.StateType.VISIBLE)])


class UndoTest(gui_test.WindowCase):
    def identity(self):
        """The game file's bytes, and which file holds them since when: a pick that writes
        the same bytes again still puts a new file in place."""
        status = os.stat(self.installation.path("game.conf"))
        return self.installation.read("game.conf"), status.st_ino, status.st_mtime_ns

    def test_ctrl_z_takes_back_three_picks_one_by_one_to_the_bytes_before_each(self):
        session = self.open()
        before = [self.installation.read("game.conf")]
        for group, index, content in [("Video", 1, VIDEO_HIGH),
                                      ("Sound", 0, switched(VIDEO_HIGH, *SOUND_ON_TO_OFF)),
                                      ("Video", 0, switched(GAME, *SOUND_ON_TO_OFF))]:
            session.pick(group, index)
            self.assertFileBecomes(content)
            before.append(content)
        self.assertEqual(notification(session), (["Video: Low detail"], ["Undo"]))
        for content in reversed(before[:-1]):
            harness.xdotool("key", "ctrl+z")
            self.assertFileBecomes(content)
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        # Nothing is left to take back: nothing is written.
        left = self.identity()
        harness.xdotool("key", "ctrl+z")
        session.sync()
        self.assertEqual(self.identity(), left)
        self.assertEqual(harness.message_texts(session), [])

    def test_the_notifications_button_takes_back_the_pick_it_names(self):
        session = self.open()
        session.pick("Sound", 0)
        self.assertFileBecomes(switched(GAME, *SOUND_ON_TO_OFF))
        self.assertEqual(notification(session), (["Sound: off"], ["Undo"]))
        undo = session.find("push button", session.find("notification")[0])[0]
        session.click(undo)
        self.assertFileBecomes(GAME)
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])

    def test_an_undo_after_another_program_changed_the_group_says_why_and_changes_nothing(self):
        three = GAME.replace(b"#cat Video low high", b"#cat Video low mid high").replace(
            b"#desc high", b"#desc mid Medium detail\n#desc high")
        mid = three.replace(b"#set Video low", b"#set Video mid")
        session = self.open(three)
        session.pick("Video", 2)
        picked = switched(three, (b"#set Video low", b"#set Video high"),
                          *VIDEO_HIGH_BLOCKS)
        self.assertFileBecomes(picked)
        # Another program sets Video to mid, which has no blocks, as an editor saves.
        path = self.installation.path("game.conf")
        with open(path + ".new", "wb") as out:
            out.write(switched(mid, *VIDEO_LOW_OFF))
        os.replace(path + ".new", path)
        changed = self.identity()
        harness.xdotool("key", "ctrl+z")
        said = ('Unable to take back the pick of Video: another program has changed it to '
                '"Medium detail" since. Nothing was changed.')
        harness.wait_for("the message", lambda: harness.message_texts(session) == [said])
        self.assertEqual(self.identity(), changed)
        self.assertEqual(session.rows(), [[("Video", "Medium detail"), ("Sound", "on")]])


# Video's blocks as a switch from low to high leaves them, and low's switched off alone.
VIDEO_HIGH_BLOCKS = gui_test.VIDEO_LOW_TO_HIGH[1:]
VIDEO_LOW_OFF = [(b"<!-- #low -->\n<detail>1</detail>\n<!-- #end -->",
                  b"<!-- #low\n<detail>1</detail>\n#end -->")]

if __name__ == "__main__":
    gui_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
