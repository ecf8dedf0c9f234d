"""The program's command line in another language, through the build tree's catalogs: the
help and the messages for a person are translated, while what a program reads (--list, the
FILE:LINE: of --check) stays as it is, and the C locale keeps every byte English.
Usage: translations_test.py SETUP LOCALEDIR"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SETUP = LOCALEDIR = None

SETTINGS = b"program_name Quorvane\nconfig_file game.conf\ntemp_file game.temp\ncolumns 2\n"

# Video has both of its choices live, which --check reports; Sound is sound. The root
# element makes the rest well-formed XML, which --check would report otherwise.
GAME = (pathlib.Path(__file__).resolve().parent.parent / "fixtures" / "both_live.xml").read_bytes()

GERMAN = {"LANG": "C.UTF-8", "LANGUAGE": "de"}
# gettext takes no language from LANGUAGE while the locale is plain C.
PLAIN_C = {"LANG": "C", "LANGUAGE": "de"}
ENGLISH = {"LANG": "C.UTF-8", "LANGUAGE": ""}

GERMAN_USAGE = "Aufruf: setup [--list] [--get GRUPPE] [--set GRUPPE=VARIANTE] [--check]...\n"
ENGLISH_USAGE = "Usage: setup [--list] [--get GROUP] [--set GROUP=CHOICE] [--check]...\n"


class Installation:
    """The program beside its settings and game file, in a directory of its own."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="setup-translations-")
        os.symlink(os.path.abspath(SETUP), os.path.join(self.root, "setup"))
        for name, content in (("Version.txt", b"."), ("setup.config", SETTINGS),
                              ("game.conf", GAME)):
            with open(os.path.join(self.root, name), "wb") as out:
                out.write(content)

    def run(self, language, *args):
        env = dict(os.environ, SETUP_LOCALEDIR=LOCALEDIR, LC_ALL="", **language)
        env.pop("LC_MESSAGES", None)
        return subprocess.run([os.path.join(self.root, "setup"), *args], env=env,
                              capture_output=True, timeout=60)

    def remove(self):
        shutil.rmtree(self.root)


class CommandLineInGerman(unittest.TestCase):
    def setUp(self):
        self.installation = Installation()
        self.addCleanup(self.installation.remove)

    def run_setup(self, language, *args):
        done = self.installation.run(language, *args)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_help_is_german_and_keeps_the_option_names(self):
        status, out, err = self.run_setup(GERMAN, "--help")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith(GERMAN_USAGE + "Ohne Optionen öffnet setup sein Fenster."),
                        out)
        for line in ("      --get GRUPPE      die aktuelle Variante der Gruppe (eine leere Zeile,\n",
                     "      --check           eine Zeile je Fehler der Spieldatei, für ihren Autor:\n"):
            self.assertIn(line, out)

    def test_messages_for_a_person(self):
        cases = [
            (("--bogus",), 2,
             "Unbekannte Option --bogus\n" + GERMAN_USAGE +
             "„setup --help“ zeigt, was jede Option bewirkt.\n"),
            (("--get", "Light"), 2, "Unbekannte Gruppe Light\n"),
            (("--set", "Sound=loud"), 2,
             "Unbekannte Variante loud in der Gruppe Sound; ihre Varianten: off on\n"),
            (("--set", "Sound"), 2,
             "--set erwartet GRUPPE=VARIANTE, nicht Sound\n" + GERMAN_USAGE),
        ]
        for args, expected_status, expected_err in cases:
            with self.subTest(args=args):
                status, out, err = self.run_setup(GERMAN, *args)
                self.assertEqual((status, out, err), (expected_status, "", expected_err))

    def test_check_translates_the_message_but_not_where_it_is(self):
        status, out, err = self.run_setup(GERMAN, "--check")
        path = os.path.join(os.path.realpath(self.installation.root), "game.conf")
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, "%s:11: Gruppe Video hat 2 aktive Varianten, low und high: "
                              "Das Spiel liest sie alle\n" % path)

    def test_what_programs_read_stays_the_same(self):
        for args in (("--list",), ("--get", "Sound"), ("--version",)):
            with self.subTest(args=args):
                self.assertEqual(self.installation.run(GERMAN, *args).stdout,
                                 self.installation.run(ENGLISH, *args).stdout)

    def test_the_plain_c_locale_stays_english_byte_for_byte(self):
        for args in (("--help",), ("--bogus",), ("--check",), ("--get", "Light")):
            with self.subTest(args=args):
                c_locale = self.installation.run(PLAIN_C, *args)
                english = self.installation.run(ENGLISH, *args)
                self.assertEqual((c_locale.stdout, c_locale.stderr),
                                 (english.stdout, english.stderr))
        self.assertTrue(self.installation.run(PLAIN_C, "--help").stdout.decode()
                        .startswith(ENGLISH_USAGE))


if __name__ == "__main__":
    SETUP, LOCALEDIR = sys.argv[1], os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
