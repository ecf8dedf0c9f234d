"""The Ansible collection through real playbooks run by ansible-playbook on a room of three
machines on this one host: local connections, each with its own game installation and its
own player's directory, where the player's copy of the game file lives.
The collection is installed from the build's tarball, without a network, as an
administrator installs it.
Usage: ansible_module_test.py SETUP EXAMPLES COLLECTION_TARBALL"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SETUP = EXAMPLES = TARBALL = None
MACHINES = ("m1", "m2", "m3")

PLAY = """- hosts: room
  gather_facts: false
  tasks:
    - {module}:
{arguments}
"""


def german_locale():
    """A German locale that this machine has, for the run that must not follow it; or None."""
    listed = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout.split()
    return next((name for name in listed if name.lower() in ("de_de.utf8", "de_de.utf-8")), None)


class RoomTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.ansible_home = os.path.join(self.root, "ansible-home")
        collections = os.path.join(self.root, "collections")
        install = subprocess.run(["ansible-galaxy", "collection", "install", "--offline", "-p",
                                  collections, TARBALL], env=self.environment(),
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(install.returncode, 0, install.stdout)
        self.collections = collections
        inventory = ["[room]"]
        for machine in MACHINES:
            self.make_machine(machine)
            inventory.append("{0} ansible_connection=local game={1}".format(
                machine, self.install(machine)))
        inventory.append("[room:vars]\nansible_python_interpreter=/usr/bin/python3")
        self.inventory = os.path.join(self.root, "hosts.ini")
        with open(self.inventory, "w") as out:
            out.write("\n".join(inventory) + "\n")
        self.original = {machine: self.text(machine) for machine in MACHINES}

    def tearDown(self):
        shutil.rmtree(self.root)

    def install(self, machine):
        return os.path.join(self.root, machine, "opt", "quorvane")

    def player(self, machine):
        """The player's directory, which the installation's Version.txt names."""
        return os.path.join(self.root, machine, "home", "player", ".quorvane")

    def game(self, machine):
        return os.path.join(self.player(machine), "quorvane.xml")

    def make_machine(self, machine):
        """An installation with the configurator linked beside it, and a player who has
        played once: a copy of the game file in the per-user directory."""
        install = self.install(machine)
        os.makedirs(install)
        os.makedirs(self.player(machine))
        for name in ("setup.config", "quorvane.xml"):
            shutil.copy(os.path.join(EXAMPLES, name), install)
        with open(os.path.join(install, "Version.txt"), "w") as version:
            version.write(self.player(machine) + "\n")
        shutil.copy(os.path.join(EXAMPLES, "quorvane.xml"), self.game(machine))
        os.symlink(SETUP, os.path.join(install, "setup"))

    def text(self, machine):
        with open(self.game(machine), "rb") as game:
            return game.read()

    def texts(self):
        return {machine: self.text(machine) for machine in MACHINES}

    def pick(self, machine, *settings):
        """A player's own pick on one machine, outside Ansible."""
        args = [os.path.join(self.install(machine), "setup")]
        for setting in settings:
            args += ["--set", setting]
        env = dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE="")
        subprocess.run(args, env=env, check=True, stdout=subprocess.DEVNULL)

    def environment(self, **extra):
        env = dict(os.environ, ANSIBLE_HOME=self.ansible_home, LC_ALL="C.UTF-8", LANGUAGE="",
                   ANSIBLE_LOCAL_TEMP=os.path.join(self.root, "ansible-local"),
                   ANSIBLE_REMOTE_TEMP=os.path.join(self.root, "ansible-remote"),
                   ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="False",
                   ANSIBLE_STDOUT_CALLBACK="minimal")
        env.update(extra)
        return env

    def play(self, arguments, *options, module="quorvane.setup.settings", **env):
        """Runs a playbook of one task on every machine: its exit status and each machine's
        result. What the run printed before the results (the diffs) is kept in `output`."""
        lines = "\n".join("        " + line for line in arguments.strip().splitlines())
        playbook = os.path.join(self.root, "play.yml")
        with open(playbook, "w") as out:
            out.write(PLAY.format(module=module, arguments=lines))
        run = subprocess.run(["ansible-playbook", "-i", self.inventory, playbook, *options],
                             env=self.environment(ANSIBLE_COLLECTIONS_PATH=self.collections,
                                                  **env),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # The minimal output gives each machine's result as "MACHINE | STATE => {...}".
        results = {}
        printed = "\n" + run.stdout
        for machine in MACHINES:
            start = printed.find("\n%s | " % machine)
            at = printed.find(" => ", start) if start >= 0 else -1
            try:
                results[machine], _ = json.JSONDecoder().raw_decode(printed[at + 4:])
                # The state stands before the result, which then no longer holds it.
                results[machine]["failed"] = printed[start:at].endswith("| FAILED!")
            except ValueError:
                self.fail("ansible-playbook gave no result for %s:\n%s%s"
                          % (machine, run.stdout, run.stderr))
        self.output = run.stdout
        return run.returncode, results

    def test_same_settings_everywhere_then_nothing_to_change(self):
        self.pick("m2", "Sound=surround")
        task = "path: '{{ game }}'\nsettings:\n  Sound: surround\n  Detail: high"
        status, results = self.play(task)
        self.assertEqual(status, 0, results)
        for machine in MACHINES:
            result = results[machine]
            self.assertTrue(result["changed"], result)
            self.assertEqual(result["path"], self.game(machine))
            self.assertEqual((result["settings"]["Sound"], result["settings"]["Detail"]),
                             ("surround", "high"))
            self.assertIn(b"#set Detail high\n", self.text(machine))
        self.assertEqual(results["m1"]["changes"],
                         {"Sound": {"before": "stereo", "after": "surround"},
                          "Detail": {"before": "medium", "after": "high"}})
        self.assertEqual(results["m2"]["changes"],
                         {"Detail": {"before": "medium", "after": "high"}})
        changed = self.texts()
        status, results = self.play(task)
        self.assertEqual(status, 0, results)
        for machine in MACHINES:
            self.assertFalse(results[machine]["changed"], results[machine])
            self.assertEqual(results[machine]["changes"], {})
        self.assertEqual(self.texts(), changed)

    def test_check_mode_reports_the_drift_and_writes_nothing(self):
        self.pick("m3", "Resolution=r1024")
        status, results = self.play("path: '{{ game }}'\nsettings:\n  Resolution: r800",
                                    "--check")
        self.assertEqual(status, 0, results)
        self.assertEqual([m for m in MACHINES if results[m]["changed"]], ["m3"])
        self.assertEqual(results["m3"]["changes"],
                         {"Resolution": {"before": "r1024", "after": "r800"}})
        self.assertEqual(results["m3"]["settings"]["Resolution"], "r800")
        self.assertEqual(results["m1"]["changes"], {})
        self.assertEqual(self.text("m1"), self.original["m1"])
        self.assertIn(b"#set Resolution r1024\n", self.text("m3"))

    def test_diff_mode_shows_the_file_before_and_after(self):
        task = "path: '{{ game }}'\nsettings:\n  Sound: surround"
        for options in (("--check", "--diff"), ("--diff",)):
            status, results = self.play(task, *options)
            self.assertEqual(status, 0, results)
            game = self.game("m1")
            self.assertIn("--- before: %s\n+++ after: %s\n" % (game, game), self.output)
            self.assertIn("-#set Sound stereo\n+#set Sound surround\n", self.output)
        self.assertIn(b"#set Sound surround\n", self.text("m1"))

    def test_backup_keeps_the_old_text_only_when_the_file_changed(self):
        task = "path: '{{ game }}'\nsettings:\n  Detail: low\nbackup: true"
        status, results = self.play(task)
        self.assertEqual(status, 0, results)
        for machine in MACHINES:
            with open(results[machine]["backup_file"], "rb") as backup:
                self.assertEqual(backup.read(), self.original[machine])
            os.remove(results[machine]["backup_file"])
        files = sorted(os.listdir(os.path.dirname(self.game("m1"))))
        status, results = self.play(task)
        for machine in MACHINES:
            self.assertNotIn("backup_file", results[machine])
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.game("m1")))), files)

    def assert_failed_everywhere_with(self, status, results, message):
        self.assertEqual(status, 2, results)
        for machine in MACHINES:
            self.assertTrue(results[machine]["failed"], results[machine])
            self.assertFalse(results[machine]["changed"])
            self.assertEqual(results[machine]["msg"], message.format(machine=machine))
        self.assertEqual(self.texts(), self.original)

    def test_failed_tasks_write_nothing_on_any_machine(self):
        # A mistyped path, an unquoted off that YAML made a boolean, a choice that no group
        # offers, and a task that asks for nothing.
        cases = [
            ("path: '{{ game }}/../nirgends'\nsettings:\n  Sound: surround",
             self.root + "/{machine}/opt/nirgends is not a game's installation directory: "
             "it holds no setup.config"),
            ("path: '{{ game }}'\nsettings:\n  Detail: high\n  Sound: off",
             "The choice of group Sound is the boolean false, as YAML reads an unquoted off, "
             "no or false, not a name: quote the choice (Sound: \"...\")"),
            ("path: '{{ game }}'\nsettings:\n  Sound: surround\n  Detail: ultra",
             "Unknown choice ultra in group Detail; its choices: low medium high"),
            ("path: '{{ game }}'", "one of the following is required: settings, reset"),
            ("path: '{{ game }}'\nreset: false",
             "one of the following is required: settings, reset"),
        ]
        for task, message in cases:
            with self.subTest(task=task):
                status, results = self.play(task)
                self.assert_failed_everywhere_with(status, results, message)
        for machine in MACHINES:
            self.assertFalse(os.path.exists(os.path.join(self.root, machine, "opt", "nirgends")))

    def test_messages_are_the_c_locales_on_every_machine(self):
        german = german_locale()
        if not german:
            self.skipTest("no German locale on this machine to run the playbook in")
        status, results = self.play("path: '{{ game }}'\nsettings:\n  Detail: ultra",
                                    LC_ALL=german, LANGUAGE="de")
        self.assert_failed_everywhere_with(
            status, results, "Unknown choice ultra in group Detail; its choices: low medium high")

    def test_reset_goes_back_to_the_installations_copy(self):
        self.pick("m1", "Sound=surround", "Resolution=r640")
        status, results = self.play("path: '{{ game }}'\nreset: true")
        self.assertEqual(status, 0, results)
        self.assertEqual(results["m1"]["changes"],
                         {"Sound": {"before": "surround", "after": "stereo"},
                          "Resolution": {"before": "r640", "after": "r800"}})
        self.assertFalse(results["m2"]["changed"])
        self.assertEqual(self.texts(), self.original)

    def test_the_short_name_from_the_package_still_works(self):
        library = os.path.join(self.root, "library")
        os.mkdir(library)
        with tempfile.TemporaryDirectory() as unpacked:
            subprocess.run(["tar", "-xzf", TARBALL, "-C", unpacked], check=True)
            shutil.copy(os.path.join(unpacked, "plugins", "modules", "settings.py"),
                        os.path.join(library, "quorvane_settings.py"))
        status, results = self.play("path: '{{ game }}'\nsettings:\n  Sound: surround",
                                    module="quorvane_settings", ANSIBLE_LIBRARY=library)
        self.assertEqual(status, 0, results)
        self.assertTrue(results["m1"]["changed"])


if __name__ == "__main__":
    SETUP, EXAMPLES, TARBALL = (os.path.abspath(arg) for arg in sys.argv[1:4])
    unittest.main(argv=sys.argv[:1], verbosity=2)
