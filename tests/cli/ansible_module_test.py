"""The Ansible module through real playbooks run by ansible-playbook on this machine, with
the local connection, on a copy of the example installation whose per-user directory is
a directory of its own: a first run changes the game file, a second one reports no change,
check mode writes nothing, diff mode shows the change, an unknown choice fails with the
configurator's message, and a reset goes back to the installation's copy.
Usage: ansible_module_test.py SETUP EXAMPLES MODULE_DIRECTORY"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SETUP = EXAMPLES = MODULES = None

PLAY = """- hosts: localhost
  connection: local
  gather_facts: false
  tasks:
    - quorvane_settings:
{arguments}
"""


class AnsibleModuleTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.install = os.path.join(self.root, "install")
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.install)
        os.mkdir(self.work)
        for name in ("setup.config", "quorvane.xml"):
            shutil.copy(os.path.join(EXAMPLES, name), self.install)
        shutil.copy(os.path.join(EXAMPLES, "quorvane.xml"), self.work)
        with open(os.path.join(self.install, "Version.txt"), "w") as version:
            version.write(self.work + "\n")
        os.symlink(SETUP, os.path.join(self.install, "setup"))
        self.game = os.path.join(self.work, "quorvane.xml")
        self.original = self.text()

    def tearDown(self):
        shutil.rmtree(self.root)

    def text(self):
        with open(self.game, "rb") as game:
            return game.read()

    def play(self, arguments, *options):
        """Runs a playbook of one task of the module; its exit status and the task's result."""
        lines = "\n".join("        " + line for line in arguments.strip().splitlines())
        playbook = os.path.join(self.root, "play.yml")
        with open(playbook, "w") as out:
            out.write(PLAY.format(arguments=lines))
        env = dict(os.environ, ANSIBLE_LIBRARY=MODULES, ANSIBLE_STDOUT_CALLBACK="minimal",
                   ANSIBLE_HOME=os.path.join(self.root, "ansible-home"), LC_ALL="C.UTF-8", LANGUAGE="",
                   ANSIBLE_LOCAL_TEMP=os.path.join(self.root, "ansible-local"),
                   ANSIBLE_REMOTE_TEMP=os.path.join(self.root, "ansible-remote"),
                   ANSIBLE_PYTHON_INTERPRETER="/usr/bin/python3", ANSIBLE_NOCOLOR="1",
                   ANSIBLE_LOCALHOST_WARNING="False", ANSIBLE_RETRY_FILES_ENABLED="False")
        run = subprocess.run(["ansible-playbook", "-i", "localhost,", playbook, *options],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             check=False)
        # The minimal output gives the task's result as "localhost | STATE => {...}".
        at = run.stdout.find("localhost | ")
        at = run.stdout.find(" => ", at) if at >= 0 else -1
        try:
            result, _ = json.JSONDecoder().raw_decode(run.stdout[at + 4:])
        except ValueError:
            self.fail("ansible-playbook gave no result:\n" + run.stdout + run.stderr)
        # The diff goes before the result, which no longer holds it.
        self.output = run.stdout[:at]
        return run.returncode, result

    def test_first_run_changes_and_the_second_does_not(self):
        settings = "path: {}\nsettings:\n  Sound: surround\n  Detail: high".format(self.install)
        status, result = self.play(settings)
        self.assertEqual((status, result["changed"]), (0, True), result)
        self.assertIn(b"#set Sound surround\n", self.text())
        self.assertIn(b"#set Detail high\n", self.text())
        changed = self.text()
        stamp = os.stat(self.game).st_mtime_ns
        status, result = self.play(settings)
        self.assertEqual((status, result["changed"]), (0, False), result)
        self.assertEqual(self.text(), changed)
        self.assertEqual(os.stat(self.game).st_mtime_ns, stamp)

    def test_check_mode_changes_nothing_and_diff_mode_shows_the_change(self):
        settings = "path: {}\nsettings:\n  Sound: surround".format(self.install)
        change = "-#set Sound stereo\n+#set Sound surround\n"
        status, result = self.play(settings, "--check")
        self.assertEqual((status, result["changed"]), (0, True), result)
        self.assertNotIn(change, self.output)
        self.assertEqual(self.text(), self.original)
        status, result = self.play(settings, "--check", "--diff")
        self.assertEqual((status, result["changed"]), (0, True), result)
        self.assertIn("--- " + self.game + "\n+++ " + self.game + "\n", self.output)
        self.assertIn(change, self.output)
        self.assertEqual(self.text(), self.original)
        status, result = self.play(settings, "--diff")
        self.assertEqual((status, result["changed"]), (0, True), result)
        self.assertIn(change, self.output)
        self.assertIn(b"#set Sound surround\n", self.text())

    def test_unknown_choice_fails_with_the_configurators_message(self):
        status, result = self.play(
            "path: {}\nsettings:\n  Sound: surround\n  Detail: ultra".format(self.install))
        self.assertEqual(status, 2)
        self.assertFalse(result["changed"])
        self.assertEqual(result["msg"],
                         "Unknown choice ultra in group Detail; its choices: low medium high")
        self.assertEqual(self.text(), self.original)

    def test_reset_goes_back_to_the_installations_copy(self):
        status, result = self.play(
            "path: {}\nsettings:\n  Sound: surround\n  Resolution: r640".format(self.install))
        self.assertEqual((status, result["changed"]), (0, True), result)
        status, result = self.play("path: {}\nreset: true".format(self.install))
        self.assertEqual((status, result["changed"]), (0, True), result)
        self.assertEqual(self.text(), self.original)
        status, result = self.play("path: {}\nreset: true".format(self.install))
        self.assertEqual((status, result["changed"]), (0, False), result)


if __name__ == "__main__":
    SETUP, EXAMPLES, MODULES = (os.path.abspath(arg) for arg in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1], verbosity=2)
