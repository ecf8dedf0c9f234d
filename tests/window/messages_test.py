"""The window shows what the game file holds and says what went wrong: failed picks,
errors that end the program, changes made by other programs, and choice names that
several groups share. The real program under a virtual X server, driven with real mouse
and key events. Usage: messages_test.py PATH_TO_SETUP"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import gui_test
import harness
from gi.repository import GLib
from gui_test import GAME, SOUND_ON_TO_OFF, VIDEO_HIGH, WindowCase, switched

DISPLAY = None

SETTINGS = b"program_name Quorvane\nconfig_file %s\ntemp_file %s\ncolumns 3\n"
CHOICES = {"Video": [b"low", b"high"], "Sound": [b"off", b"on"]}

FAILED_WRITE = "Unable to write  to %s"
KEEPS_LOW = ('The game file keeps "Low detail" for Video, and the window shows it. '
             "Make room on its disk or make it writable, then pick again.")


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay()


def tearDownModule():
    DISPLAY.stop()


def wait_for_window(what, probe):
    """Waits for the window to show something. While the program builds its panel anew,
    the drop-downs that a walk has just met may be gone by the time it asks them about
    their children: that walk is tried again."""
    def retried():
        try:
            return probe()
        except GLib.Error:
            return None
    return harness.wait_for(what, retried)


def live_choices(content):
    """Per group, the choices whose blocks are live, and the choice its set line names."""
    live = {}
    for group, choices in CHOICES.items():
        live[group] = [c.decode() for c in choices if b"<!-- #%s -->" % c in content]
        named = re.search(rb"^#set %s (\S+)$" % group.encode(), content, re.M).group(1)
        live[group + " set"] = named.decode()
    return live


class MessageCase(WindowCase):
    def pick_that_fails(self, session, group, index, failure):
        """Makes a pick whose write fails; returns what it reported on standard error,
        which holds the failure message alone (its lines), once per write that failed."""
        before = len(session.stderr_text())
        session.pick(group, index)
        reported = session.stderr_text()[before:]
        self.assertTrue(reported)
        self.assertEqual(set(reported.splitlines()), set(failure.splitlines()))
        return reported.rstrip("\n")

    def failed_write(self, name, reason):
        """The message of a game file that could not be written: where it is and why,
        beneath the first line."""
        return FAILED_WRITE % name + "\n%s: %s" % (self.installation.path(name), reason)

    def open_with(self, files, temp_file=b"game.temp"):
        files = dict({"setup.config": SETTINGS % (b"game.conf", temp_file),
                      "documentation/readme.txt": b"Read me.\n"}, **files)
        return self.launch(files).wait_for_window()

    def install(self, config_file, files):
        """An installation to change before the program starts (see run_program)."""
        self.installation = harness.Installation(gui_test.PROGRAM, dict(
            {"setup.config": SETTINGS % (config_file, b"game.temp")}, **files))
        self.addCleanup(self.installation.remove)
        return self.installation

    def run_program(self):
        self.session = harness.Session(self.installation)
        self.addCleanup(self.session.stop)
        return self.session.wait_for_window()

    def assertOneLiveChoiceEach(self, content, video, sound):
        self.assertEqual(live_choices(content), {"Video": [video], "Video set": video,
                                                 "Sound": [sound], "Sound set": sound})

    def mount_small_tmpfs(self, name, size):
        """A tmpfs of `size` bytes on the working directory's `name`; root only."""
        if os.geteuid() != 0:
            self.skipTest("needs root: mounts a small tmpfs to make the game file's disk "
                          "full or read-only")
        directory = self.installation.path(name)
        os.mkdir(directory)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs",
                                  directory], capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", directory])
        return directory


class FailedPickTest(MessageCase):
    def start_on_tmpfs(self, size=64 * 1024):
        # The game file goes in once the disk is mounted.
        self.install(b"disk/game.conf", {})
        self.mount_small_tmpfs("disk", size)
        self.installation.write(self.installation.path("disk/game.conf"), GAME)
        return self.run_program()

    def remount(self, mode):
        subprocess.run(["mount", "-o", "remount," + mode, self.installation.path("disk")],
                       check=True)

    def test_read_only_disk_then_writable_again(self):
        session = self.start_on_tmpfs()
        game = lambda: self.installation.read("disk/game.conf")

        self.remount("ro")
        failure = self.failed_write("disk/game.conf", "Read-only file system")
        video_failed = self.pick_that_fails(session, "Video", 1, failure)
        self.assertEqual(harness.message_texts(session), [video_failed + "\n" + KEEPS_LOW])
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        self.assertEqual(game(), GAME)

        # A second failure adds its messages below the first.
        sound_failed = self.pick_that_fails(session, "Sound", 0, failure)
        self.assertEqual(harness.message_texts(session), [
            video_failed + "\n" + KEEPS_LOW + "\n" + sound_failed + "\n" +
            KEEPS_LOW.replace('"Low detail" for Video', '"on" for Sound')])
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        self.assertOneLiveChoiceEach(game(), "low", "on")

        self.remount("rw")
        session.pick("Video", 1)
        self.assertFileBecomes(VIDEO_HIGH, "disk/game.conf")
        self.assertOneLiveChoiceEach(game(), "high", "on")
        # The pick that went through closes the message; standard error keeps every one.
        self.assertEqual(harness.message_texts(session), [])
        self.assertEqual(session.rows(), [[("Video", "High detail"), ("Sound", "on")]])
        self.assertEqual(session.stderr_text(), video_failed + "\n" + sound_failed + "\n")

    def test_no_room_for_the_new_text_keeps_the_choice_and_says_why(self):
        session = self.start_on_tmpfs(size=16 * 1024)
        # Whatever the disk has left goes to another file.
        filler = os.open(self.installation.path("disk/filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"x" * 4096):
                pass
        except OSError:
            pass
        os.close(filler)
        failed = self.pick_that_fails(session, "Video", 1, self.failed_write(
            "disk/game.conf", "No space left on device"))
        self.assertEqual(harness.message_texts(session), [failed + "\n" + KEEPS_LOW])
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        self.assertEqual(self.installation.read("disk/game.conf"), GAME)

        # Closed by the user, the message stays away.
        harness.close_message(session, failed + "\n" + KEEPS_LOW)
        self.assertEqual(harness.message_texts(session), [])


class WindowsDiskTest(MessageCase):
    def mount_fat(self, name):
        """A FAT disk through fusefat on the working directory's `name`, mounted with
        umask=000 as a player's games disk often is: every file everyone's to write, and
        no owner or mode to change. Root only."""
        if os.geteuid() != 0:
            self.skipTest("needs root: makes a FAT disk on a loop device and mounts it")
        missing = [tool for tool in ("mkfs.vfat", "fusefat", "losetup") if not shutil.which(tool)]
        if missing or not os.path.exists("/dev/fuse"):
            self.skipTest("no FUSE or no %s here (bash scripts/test installs them)" % missing)
        image = os.path.join(self.installation.root, "fat.img")
        with open(image, "wb") as out:
            out.truncate(16 << 20)
        device = subprocess.run(["losetup", "-f", "--show", image], check=True,
                                capture_output=True, text=True).stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", device])
        subprocess.run(["mkfs.vfat", device], check=True, capture_output=True)
        directory = self.installation.path(name)
        os.mkdir(directory)
        subprocess.run(["fusefat", "-o", "rw+,uid=0,gid=0,umask=000", device, directory],
                       check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["umount", directory])
        return directory

    def test_picks_on_a_fat_disk_go_through_and_say_nothing(self):
        self.installation = harness.Installation(gui_test.PROGRAM, {
            "setup.config": SETTINGS % (b"disk/game.conf", b"disk/game.temp")})
        self.addCleanup(self.installation.remove)
        disk = self.mount_fat("disk")
        self.installation.write(self.installation.path("disk/game.conf"), GAME)
        session = self.run_program()

        session.pick("Video", 1)
        self.assertFileBecomes(VIDEO_HIGH, "disk/game.conf")
        session.pick("Sound", 0)
        both = switched(VIDEO_HIGH, *SOUND_ON_TO_OFF)
        self.assertFileBecomes(both, "disk/game.conf")
        self.assertEqual(self.installation.read("disk/game.temp"), both)
        self.assertEqual(sorted(os.listdir(disk)), ["game.conf", "game.temp"])
        self.assertEqual(harness.message_texts(session), [])
        self.assertEqual(session.rows(), [[("Video", "High detail"), ("Sound", "off")]])
        self.assertEqual(session.stderr_text(), "")


class EndingTest(MessageCase):
    def test_temporary_file_that_cannot_be_written_is_said_and_the_window_stays(self):
        # Settings are read before the window, the temporary file only on a pick. The user
        # can mend the cause while the window is open, so it says why and stays.
        session = self.open_with({"game.conf": GAME}, temp_file=b"missing/game.temp")
        failed = self.pick_that_fails(session, "Video", 1, "\n".join([
            "Unable to write to missing/game.temp",
            "%s: No such file or directory" % self.installation.path("missing/game.temp"),
            "%s/missing/game.temp: No such file or directory" % self.installation.install]))
        harness.wait_for("the message", lambda: harness.message_texts(session) == [failed])
        self.assertEqual([int(window) for window in session.visible_windows()
                          if int(window) != session.window], [])
        self.assertIsNone(session.process.poll())
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        self.assertEqual(self.installation.read("game.conf"), GAME)

        os.mkdir(self.installation.path("missing"))
        session.pick("Video", 1)
        self.assertFileBecomes(VIDEO_HIGH, "game.conf")
        self.assertEqual(harness.message_texts(session), [])
        self.assertEqual(session.rows(), [[("Video", "High detail"), ("Sound", "on")]])

    def test_game_file_that_is_no_regular_file_ends_after_the_dialog(self):
        # A FIFO would have the program wait for a writer, before its window showed.
        for kind, make in [("directory", os.mkdir), ("FIFO", os.mkfifo)]:
            with self.subTest(kind=kind):
                self.install(b"game.conf", {})
                make(self.installation.path("game.conf"))
                session = harness.Session(self.installation)
                self.addCleanup(session.stop)
                dialog = harness.wait_for_dialog(session)
                reason = "Is a directory" if kind == "directory" else "not a regular file"
                said = "Unable to read from game.conf\n%s: %s" % (
                    self.installation.path("game.conf"), reason)
                self.assertEqual(harness.dialog_texts(session, dialog)[0], said)
                harness.dismiss_dialog(session, dialog)
                self.assertEqual(session.wait_exit(), 255)
                self.assertEqual(session.stderr_text(), said + "\n")


NO_CONFIG_FILE = ("Fatal Error. Name of config file not found. What can I do without a config "
                  "file to modify?\nTo specify a config file, edit setup.config and add the "
                  "following line (without the <>):\nconfig_file <Name of config file>\n")


class StartupFailureTest(MessageCase):
    """An error that ends the program before its window exists: started from a desktop
    menu, nobody reads standard error, so a dialog says it and what to do."""

    def run_without_display(self):
        env = harness.environment_for_program(os.environ["PATH"])
        env.pop("DISPLAY")
        return subprocess.run([os.path.join(self.installation.install, "setup")],
                              cwd=self.installation.root, env=env, capture_output=True,
                              timeout=harness.TIMEOUT)

    def test_dialog_says_the_message_and_what_to_do_and_the_program_ends_as_without(self):
        no_name = "Unable to find name of program. Using default (Application)\n"
        # The settings in the working directory and in the installation directory (None:
        # no such file), what standard error says, and the advice under the message.
        for case, work_settings, install_settings, stderr, advice in [
                ("no setup.config", None, None, "Unable to read from setup.config\n",
                 "Put setup.config in {work} or in {install}, where the configurator looks "
                 "for it, and start the configurator again."),
                ("no config_file line", b"program_name P\n", None, NO_CONFIG_FILE,
                 "Add that line to {work}/setup.config, then start the configurator again."),
                ("no config_file line in the installation's", None, b"columns 2\n",
                 no_name + NO_CONFIG_FILE,
                 "Add that line to {install}/setup.config, then start the configurator "
                 "again.")]:
            with self.subTest(case=case):
                installation = self.install(b"", {})
                os.remove(installation.path("setup.config"))
                if work_settings is not None:
                    installation.write(installation.path("setup.config"), work_settings)
                if install_settings is not None:
                    installation.write(os.path.join(installation.install, "setup.config"),
                                       install_settings)
                without = self.run_without_display()
                session = harness.Session(installation)
                self.addCleanup(session.stop)
                dialog = harness.wait_for_dialog(session)
                install = os.path.realpath(installation.install)
                self.assertEqual(harness.dialog_texts(session, dialog),
                                 [stderr.replace(no_name, "").rstrip("\n"),
                                  advice.format(work=installation.work, install=install)])
                # The program waits for the user before it ends.
                self.assertIsNone(session.process.poll())
                harness.dismiss_dialog(session, dialog)
                self.assertEqual(session.wait_exit(), 255)
                self.assertEqual(session.stderr_text(), stderr)
                self.assertEqual((without.returncode, without.stderr.decode()), (255, stderr))

    def test_the_command_line_opens_nothing_with_a_display_either(self):
        installation = self.install(b"", {})
        os.remove(installation.path("setup.config"))
        creations = harness.WindowCreations()
        self.addCleanup(creations.close)
        for option in ["--list", "--check", "--get=Video"]:
            with self.subTest(option=option):
                result = subprocess.run(
                    [os.path.join(installation.install, "setup"), option],
                    cwd=installation.root, capture_output=True, timeout=harness.TIMEOUT,
                    env=harness.environment_for_program(os.environ["PATH"]))
                self.assertEqual((result.returncode, result.stderr.decode()),
                                 (255, "Unable to read from setup.config\n"))
                self.assertEqual(creations.count(), 0)

def replace_by_rename(path, content):
    """Writes the file as another configurator would: a new file renamed over it."""
    with tempfile.NamedTemporaryFile(dir=os.path.dirname(path), delete=False) as new:
        new.write(content)
    os.rename(new.name, path)


def rewrite_in_place(path, content):
    """Writes the file as an editor may: over its old text, in the same file."""
    with open(path, "r+b") as old:
        old.write(content)
        old.truncate()


# Rewrites the file in place with each of the texts in turn until it is ended, holding it
# open all along, as a game that saves all the time would; it ends only between saves.
KEEP_SAVING = """
import signal, sys
path, saves = sys.argv[1], [text.encode() for text in sys.argv[2:]]
stop = []
signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
with open(path, "r+b", buffering=0) as game:
    while not stop:
        for save in saves:
            game.seek(0)
            game.write(save)
            game.truncate()
"""


class OutsideChangeTest(MessageCase):
    def wait_for_rows(self, session, rows):
        wait_for_window("the window to show %r" % rows, lambda: session.rows() == rows)

    def test_window_follows_the_file_and_a_later_pick_leaves_one_live_choice(self):
        session = self.open_with({"game.conf": GAME})
        path = self.installation.path("game.conf")
        video = session.combo("Video")

        replace_by_rename(path, VIDEO_HIGH)
        self.wait_for_rows(session, [[("Video", "High detail"), ("Sound", "on")]])
        # The pick switches off what the file holds, not what the window showed first.
        session.pick("Video", 0)
        self.assertFileBecomes(GAME)

        sound_off = switched(GAME, *SOUND_ON_TO_OFF)
        rewrite_in_place(path, sound_off)
        self.wait_for_rows(session, [[("Video", "Low detail"), ("Sound", "off")]])
        session.pick("Sound", 1)
        self.assertFileBecomes(GAME)

        # Changes of the choices alone, the program's own writes among them, leave the
        # drop-downs in place; a new choice rebuilds the panel.
        self.assertFalse(video.get_state_set().contains(harness.Atspi.StateType.DEFUNCT))
        replace_by_rename(path, GAME.replace(b"#cat Video low high", b"#cat Video low high top"))
        wait_for_window("the new choice", lambda: session.items("Video") ==
                        ["Low detail", "High detail", "top"])
        self.assertTrue(video.get_state_set().contains(harness.Atspi.StateType.DEFUNCT))
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        session.pick("Video", 2)
        self.assertEqual(session.rows(), [[("Video", "top"), ("Sound", "on")]])
        self.assertEqual(session.stderr_text(), "")

    def test_pick_in_a_file_that_keeps_changing_is_said_and_leaves_it_alone(self):
        session = self.open_with({"game.conf": GAME})
        path = self.installation.path("game.conf")
        saves = [GAME + b"<!-- save %d -->\n" % n for n in range(2)]
        # Another process, so that the saves go on while this one waits for the window.
        writer = subprocess.Popen([sys.executable, "-c", KEEP_SAVING, path] +
                                  [save.decode() for save in saves])
        try:
            session.pick("Video", 1)
        finally:
            writer.terminate()
            writer.wait()
        message = "The file game.conf keeps changing; it was left as it is"
        self.assertEqual(session.stderr_text(), message + "\n")
        self.assertEqual(harness.message_texts(session), [
            message + '\nThe game file keeps "Low detail" for Video, and the window shows it. '
            "Another program kept writing it; pick again once it is done."])
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])
        self.assertEqual(self.installation.read("game.conf"), saves[1])

    def test_a_linked_game_file_is_followed_where_it_lies(self):
        target = self.install(b"game.conf", {"elsewhere/game.conf": GAME}).path(
            "elsewhere/game.conf")
        os.symlink(target, self.installation.path("game.conf"))
        session = self.run_program()
        replace_by_rename(target, VIDEO_HIGH)
        self.wait_for_rows(session, [[("Video", "High detail"), ("Sound", "on")]])

    def test_removed_file_is_reported_and_the_window_stays(self):
        session = self.open_with({"game.conf": GAME})
        os.remove(self.installation.path("game.conf"))
        harness.wait_for("the message", lambda: harness.message_texts(session) ==
                         ["Unable to read from game.conf"])
        self.assertEqual(session.stderr_text(), "Unable to read from game.conf\n")
        self.assertEqual(session.rows(), [[("Video", "Low detail"), ("Sound", "on")]])


class EndingSignalTest(MessageCase):
    def test_signal_during_a_pick_ends_the_window_with_the_file_whole(self):
        # A large file with a second hard link: the pick rewrites it in place, which takes
        # long enough for each signal to come at a different moment of it.
        filler = b"".join(b"<!-- a line of the game's own settings, %07d -->\n" % n
                          for n in range(500000))
        old, new = GAME + filler, VIDEO_HIGH + filler
        for number, delay in [(signal.SIGTERM, 0), (signal.SIGINT, 0.01),
                              (signal.SIGHUP, 0.03)]:
            with self.subTest(signal=number.name):
                session = self.open_with({"game.conf": old})
                os.link(self.installation.path("game.conf"), self.installation.path("linked"))
                before = sorted(os.listdir(self.installation.work))
                temp = self.installation.path("game.temp")
                baseline = len(session.visible_windows())
                session.click(session.combo("Video"))
                harness.wait_for("the popup", lambda: len(session.visible_windows()) > baseline)
                harness.xdotool("key", "Home", "Down", "Return")
                # The rewrite in place starts once the temporary file holds the new text;
                # watched closely, for the signal to come during it.
                deadline = time.monotonic() + harness.TIMEOUT
                while not (os.path.exists(temp) and os.stat(temp).st_size >= len(new)):
                    self.assertLess(time.monotonic(), deadline, "the new text was not written")
                    time.sleep(0.001)
                time.sleep(delay)
                session.process.send_signal(number)
                self.assertEqual(session.wait_exit(), -number)
                content = self.installation.read("game.conf")
                self.assertTrue(content == old or content == new,
                                "a game file of %d bytes, neither text whole" % len(content))
                # The temporary file is the pick's own; nothing else is left.
                after = [name for name in sorted(os.listdir(self.installation.work))
                         if name != "game.temp"]
                self.assertEqual(after, before)


SHARED_BECAUSE = (". The game file's blocks name only the choice, so a pick to or from %s in "
                  "one of these groups switches its blocks for the others too.")


class SharedChoiceNameTest(MessageCase):
    GAME = (b"#groups Shadows Textures Sound\n#cat Shadows Low High\n#cat Textures Low High\n"
            b"#cat Sound Low off\n#set Shadows Low\n#set Textures Low\n#set Sound off\n"
            b"#endheader\n<!-- #Low -->\nlow\n<!-- #end -->\n<!-- #High\nhigh\n#end -->\n")

    def test_warning_names_each_shared_choice_with_its_groups(self):
        cases = [
            (b"#groups Shadows Textures\n#cat Shadows Low High\n#cat Textures Low High\n",
             ['The choices "Low" and "High" each belong to Shadows and Textures' +
              SHARED_BECAUSE % "one of them"]),
            # A group that the window does not show shares nothing with the others.
            (b"#groups Shadows Textures\n#cat Shadows Low\n#cat Textures High\n"
             b"#cat Hidden Low High\n", []),
            # Of more than six groups, five are named and the others counted.
            (b"#groups A B C D E F\n" + b"".join(b"#cat %c x\n" % g for g in b"ABCDEF"),
             ['The choice "x" belongs to A, B, C, D, E and F' + SHARED_BECAUSE % "it"]),
            (b"#groups A B C D E F G\n" + b"".join(b"#cat %c x\n" % g for g in b"ABCDEFG"),
             ['The choice "x" belongs to A, B, C, D, E and 2 other groups' +
              SHARED_BECAUSE % "it"]),
        ]
        for game, messages in cases:
            with self.subTest(game=game):
                session = self.open_with({"game.conf": game})
                self.assertEqual(harness.message_texts(session), messages)

    def test_picks_switch_the_shared_blocks_as_before_and_the_warning_stays(self):
        session = self.open_with({"game.conf": self.GAME})
        warning = ['The choice "Low" belongs to Shadows, Textures and Sound' +
                   SHARED_BECAUSE % "it" + '\nThe choice "High" belongs to Shadows and '
                   "Textures" + SHARED_BECAUSE % "it"]
        self.assertEqual(harness.message_texts(session), warning)
        session.pick("Textures", 1)
        self.assertFileBecomes(self.GAME.replace(b"#set Textures Low", b"#set Textures High")
                               .replace(b"<!-- #Low -->\nlow\n<!-- #end -->",
                                        b"<!-- #Low\nlow\n#end -->")
                               .replace(b"<!-- #High\nhigh\n#end -->",
                                        b"<!-- #High -->\nhigh\n<!-- #end -->"))
        # It is about the header, so a pick that went through leaves it.
        self.assertEqual(harness.message_texts(session), warning)
        self.assertEqual(session.stderr_text(), "")


if __name__ == "__main__":
    # The window cases of gui_test start the program that it names.
    gui_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
