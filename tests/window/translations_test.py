"""The window in the user's language, through the build tree's catalogs: in German and
French its title, notice, buttons and messages; in Hebrew, a right-to-left language, laid out
mirrored as the toolkit does by itself; in the C locale, English.
Usage: translations_test.py PATH_TO_SETUP LOCALEDIR"""

import os
import pathlib
import sys
import unittest

import harness

PROGRAM = LOCALEDIR = None
DISPLAY = None

SETTINGS = b"program_name Quorvane\nconfig_file game.conf\ntemp_file game.temp\ncolumns 2\n"

# Video has both of its choices live: the game reads them at once, which the window says.
FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "fixtures"
GAME = (FIXTURES / "both_live.xml").read_bytes()

ENGLISH = {
    "title": "Program Configuration - Quorvane - Version 0.4.0",
    "notice": "Quorvane requires the latest drivers for your video card.\n"
              "If you run into problems please upgrade your video drivers.",
    "buttons": ["Save Settings And View Readme", "Save Settings and Exit"],
    "message": "The game reads 2 choices of Video at once: low and high. "
               "Picking a choice for Video repairs it.",
    "close": "Close the message",
}
GERMAN = {
    "title": "Programmkonfiguration – Quorvane – Version 0.4.0",
    "notice": "Quorvane benötigt die neuesten Treiber für Ihre Grafikkarte.\n"
              "Falls Probleme auftreten, aktualisieren Sie bitte Ihre Grafiktreiber.",
    "buttons": ["Einstellungen speichern und Liesmich anzeigen",
                "Einstellungen speichern und beenden"],
    "message": "Das Spiel liest 2 Varianten von Video zugleich: low und high. "
               "Eine Auswahl für Video behebt das.",
    "close": "Meldung schließen",
}

N = "\u00a0"  # French puts a no-break space before a colon
FRENCH = {
    "title": "Configuration du programme – Quorvane – version 0.4.0",
    "notice": "Quorvane nécessite les pilotes les plus récents pour votre carte graphique.\n"
              "En cas de problème, veuillez mettre à jour vos pilotes graphiques.",
    "buttons": ["Enregistrer les réglages et afficher le Lisez-moi",
                "Enregistrer les réglages et quitter"],
    "message": "Le jeu lit 2 choix de Video à la fois" + N + ": low et high. "
               "Sélectionner un choix pour Video corrige cela.",
    "close": "Fermer le message",
}


def setUpModule():
    global DISPLAY
    DISPLAY = harness.VirtualDisplay()


def tearDownModule():
    DISPLAY.stop()


class WindowInALanguage(unittest.TestCase):
    def start(self, lang, language):
        installation = harness.Installation(PROGRAM, {"setup.config": SETTINGS,
                                                      "game.conf": GAME})
        self.addCleanup(installation.remove)
        session = harness.Session(installation, extra_env={
            "LANG": lang, "LANGUAGE": language, "LC_ALL": "", "SETUP_LOCALEDIR": LOCALEDIR})
        self.addCleanup(session.stop)
        return session.wait_for_window()

    def shown(self, session):
        harness.wait_for("the message", lambda: harness.message_texts(session))
        labels = [label.get_name() for label in session.find("label")]
        close = session.find("push button", session.find("info bar")[0])[0]
        return {
            "title": session.title(),
            "notice": labels[0],
            "buttons": [button.get_name() for button in session.find("push button")
                        if button != close],
            "message": harness.message_texts(session)[0],
            "close": close.get_name(),
        }

    def test_texts_in_each_language(self):
        cases = [
            ("C.UTF-8", "de", GERMAN),
            ("C.UTF-8", "fr", FRENCH),
            # German is asked for, but gettext takes no language while the locale is C.
            ("C", "de", ENGLISH),
            ("C.UTF-8", "", ENGLISH),
        ]
        for lang, language, expected in cases:
            with self.subTest(LANG=lang, LANGUAGE=language):
                session = self.start(lang, language)
                self.assertEqual(self.shown(session), expected)
                self.assertEqual(session.stderr_text(), expected["message"] + "\n")
                session.stop()

    def test_a_right_to_left_language_mirrors_the_window(self):
        def first_group_right_of_second(language):
            session = self.start("C.UTF-8", language)
            video = session.combo("Video").get_extents(harness.Atspi.CoordType.WINDOW)
            sound = session.combo("Sound").get_extents(harness.Atspi.CoordType.WINDOW)
            session.stop()
            return video.x > sound.x
        self.assertTrue(first_group_right_of_second("he"))
        self.assertFalse(first_group_right_of_second(""))


if __name__ == "__main__":
    PROGRAM, LOCALEDIR = sys.argv[1], os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
