"""Launches the installed menu entry as a desktop does (gio launch, in the home directory)
under a virtual X server: with a game set up in ~/.quorvane the window opens, and without
one a dialog says what is missing. The home directory is a throwaway one, bound over the
user's own in a mount namespace of the launch, since the program finds it by the password
entry; root only, as the package must be installed.
Usage: menu_launch_test.py DESKTOP_ENTRY EXAMPLES"""

import ctypes
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import harness  # noqa: E402

ENTRY = EXAMPLES = None
DISPLAY = RUNTIME = None
PR_SET_CHILD_SUBREAPER = 36


def setUpModule():
    global DISPLAY, RUNTIME
    # The accessibility bus puts its socket in the runtime directory, else under the home
    # directory, which the launch hides behind the throwaway one.
    RUNTIME = tempfile.mkdtemp(prefix="setup-menu-runtime-")
    os.environ["XDG_RUNTIME_DIR"] = RUNTIME
    DISPLAY = harness.VirtualDisplay()
    # gio hands the program over and ends: the program is then this process's child, whose
    # exit status the test can take.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def tearDownModule():
    DISPLAY.stop()
    shutil.rmtree(RUNTIME)


class Launched:
    """The program that gio launched, found among this process's children."""

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None

    @staticmethod
    def find():
        for name in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % name) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                with open("/proc/%s/comm" % name) as comm:
                    command = comm.read().strip()
            except (OSError, IndexError):
                continue
            if int(fields[1]) == os.getpid() and command == "setup":
                return Launched(int(name))
        return None

    def poll(self):
        if self.returncode is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode

    def wait(self, timeout=harness.TIMEOUT):
        harness.wait_for("the program to end", lambda: self.poll() is not None, timeout)
        return self.returncode

    def kill(self):
        if self.poll() is None:
            os.kill(self.pid, 9)
            self.wait()


class LaunchedSession(harness.Session):
    """A session on the program that the desktop entry started."""

    def __init__(self, process, stderr):
        self.installation = None
        self.process = process
        self.stderr = stderr
        self.window = None
        self.app = None


class MenuLaunchTest(unittest.TestCase):
    def setUp(self):
        tried = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if tried.returncode != 0:
            self.skipTest("cannot make a mount namespace here, to launch in a throwaway home "
                          "directory: " + tried.stderr.strip())

    def launch(self, home_files):
        """Launches the entry in a home directory holding `home_files` (a map of names to
        the example files they copy), and returns the session of the program it started."""
        home = tempfile.mkdtemp(prefix="setup-menu-home-")
        self.addCleanup(shutil.rmtree, home)
        for name, example in home_files.items():
            target = os.path.join(home, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            copy = shutil.copytree if os.path.isdir(example) else shutil.copy
            copy(example, target)
        user_home = pwd.getpwuid(os.getuid()).pw_dir
        stderr = tempfile.TemporaryFile()
        env = harness.environment_for_program("/usr/bin:/bin")
        launched = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             'mount --bind "$1" "$2" && cd "$2" && exec gio launch "$3"', "sh", home,
             user_home, ENTRY], env=env, stderr=stderr, timeout=harness.TIMEOUT)
        self.assertEqual(launched.returncode, 0)
        process = harness.wait_for("the launched program", Launched.find)
        self.addCleanup(process.kill)
        session = LaunchedSession(process, stderr)
        self.addCleanup(stderr.close)
        return session

    def test_with_a_game_set_up_the_window_opens(self):
        game = {".quorvane/" + name: os.path.join(EXAMPLES, name)
                for name in ("setup.config", "quorvane.xml", "documentation")}
        session = self.launch(game).wait_for_window()
        self.assertEqual(session.title(), "Program Configuration - Quorvane - Version 0.4.0")
        self.assertEqual(len(session.find("combo box")), 5)
        session.close()
        self.assertEqual(session.process.wait(), 0)

    def test_without_a_game_a_dialog_says_what_is_missing(self):
        session = self.launch({})
        dialog = harness.wait_for_dialog(session)
        home = pwd.getpwuid(os.getuid()).pw_dir
        self.assertEqual(harness.dialog_texts(session, dialog),
                         ["Unable to read from setup.config",
                          "Put setup.config in %s, where the configurator looks for it, and "
                          "start the configurator again." % home])
        harness.dismiss_dialog(session, dialog)
        self.assertEqual(session.process.wait(), 255)
        self.assertIn("Unable to read from setup.config\n", session.stderr_text())


if __name__ == "__main__":
    ENTRY, EXAMPLES = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
