"""Runs each of the README's command-line sessions (its blocks of "$ " commands and what
they print) as written, twice, in a bash of its own from a stand-in for the top directory
of the checkout (the example installation, the test fixtures and the built program where
the README says), and compares what it prints with the README's transcript. The user's
home directory (the password entry's, which the program goes by) and the example files
must stay as they are.
Usage: readme_session_test.py README SETUP EXAMPLES FIXTURES"""

import filecmp
import os
import pwd
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

README = SETUP = EXAMPLES = FIXTURES = None


def sessions_in_readme():
    """The transcripts: each indented block whose first line is a "$ " command, its lines
    without their indent."""
    with open(README, encoding="utf-8") as source:
        blocks = source.read().split("\n\n")
    return [[line[4:] for line in block.strip("\n").splitlines()]
            for block in blocks if block.startswith("    $ ")]


def home_files():
    """What the example's files would be in the home directory and in its .quorvane, where
    a session that missed its copy would read and write: each one's stamp, or None."""
    home = pwd.getpwuid(os.getuid()).pw_dir
    stamps = {}
    for directory in (home, os.path.join(home, ".quorvane")):
        for name in ("quorvane.xml", "quorvane.xml.temp", "setup.config"):
            try:
                status = os.stat(os.path.join(directory, name))
                stamps[directory + "/" + name] = (status.st_ino, status.st_mtime_ns)
            except FileNotFoundError:
                stamps[directory + "/" + name] = None
    return stamps


def script_of(transcript):
    """A bash script that prints each command as the transcript does, then runs it in the
    same shell (so variables and $? carry over) and prints what it said, both streams."""
    lines = ["said=$(mktemp)", "status=0"]
    for line in transcript:
        if line.startswith("$ "):
            lines += ["printf '%s\\n' " + shlex.quote(line), "(exit $status)",
                      "{ " + line[2:] + "\n} >$said 2>&1", "status=$?", "cat $said"]
    return "\n".join(lines + ["rm $said"]) + "\n"


class ReadmeSessionTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="readme-session-")
        self.addCleanup(shutil.rmtree, self.root)
        self.checkout = os.path.join(self.root, "checkout")
        shutil.copytree(EXAMPLES, os.path.join(self.checkout, "examples"))
        shutil.copytree(FIXTURES, os.path.join(self.checkout, "tests", "fixtures"))
        os.mkdir(os.path.join(self.checkout, "build-release"))
        os.symlink(os.path.abspath(SETUP), os.path.join(self.checkout, "build-release", "setup"))

    def run_session(self, transcript):
        env = dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE="")
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                     "detect_leaks=0"]))
        return subprocess.run(["bash", "--norc", "--noprofile"], input=script_of(transcript),
                              cwd=self.checkout, env=env, capture_output=True, text=True,
                              timeout=120)

    def test_each_session_prints_what_the_readme_shows_and_can_be_run_again(self):
        transcripts = sessions_in_readme()
        # --help, the session of picks and the one of --check.
        self.assertEqual(len(transcripts), 3, transcripts)
        for transcript in transcripts:
            with self.subTest(session=transcript[0]):
                home_before = home_files()
                for run in ("first", "second"):
                    result = self.run_session(transcript)
                    self.assertEqual(result.stderr, "", run + " run")
                    self.assertEqual(result.stdout.splitlines(), transcript, run + " run")
                self.assertEqual(home_files(), home_before,
                                 "the session wrote in the home directory")
                comparison = filecmp.dircmp(EXAMPLES, os.path.join(self.checkout, "examples"))
                self.assertEqual(
                    comparison.diff_files + comparison.left_only + comparison.right_only, [],
                    "the session changed the example")


if __name__ == "__main__":
    README, SETUP, EXAMPLES, FIXTURES = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
