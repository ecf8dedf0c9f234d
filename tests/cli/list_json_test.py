"""setup --list --json prints one valid JSON document, in UTF-8, with every documented key,
for the example and for every game file of the fuzzing corpus, whatever bytes it holds.

Arguments: the program, the example installation, the fuzzing corpus."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM, EXAMPLES, CORPUS = sys.argv[1:4]

GROUP_KEYS = {"name", "current", "default", "in_order", "choices"}


def game_files():
    """Each game file: the example, and the corpus's inputs of the targets that read game
    files, less the request line that starts each of the switcher's."""
    with open(os.path.join(EXAMPLES, "quorvane.xml"), "rb") as example:
        yield "example", example.read()
    for target in ("header", "switcher"):
        folder = os.path.join(CORPUS, target)
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as source:
                data = source.read()
            if target == "switcher":
                data = data.partition(b"\n")[2]
            yield target + "/" + name, data


def without_base64(keys):
    return {key for key in keys if not key.endswith("_base64")}


class ListAsJsonTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        self.installation = os.path.join(self.root, "installation")
        self.work = os.path.join(self.root, "work")
        os.mkdir(self.installation)
        os.mkdir(self.work)
        for name in ("setup.config", "quorvane.xml"):
            shutil.copy(os.path.join(EXAMPLES, name), self.installation)
        shutil.copy(os.path.join(EXAMPLES, "setup.config"), self.work)
        with open(os.path.join(self.installation, "Version.txt"), "w") as version:
            version.write(self.work + "\n")
        os.symlink(os.path.abspath(PROGRAM), os.path.join(self.installation, "setup"))

    def check_document(self, out):
        document = json.loads(out.decode("utf-8"))
        self.assertEqual(set(document), {"file", "installation_file", "groups"})
        self.assertEqual(document["file"], os.path.join(self.work, "quorvane.xml"))
        for group in document["groups"]:
            self.assertEqual(without_base64(group), GROUP_KEYS)
            self.assertIsInstance(group["in_order"], bool)
            names = [choice["name"] for choice in group["choices"]]
            for choice in group["choices"]:
                self.assertEqual(without_base64(choice), {"name", "description"})
            if group["in_order"]:
                self.assertIn(group["current"], names)

    def test_every_game_file_gives_valid_json(self):
        game = os.path.join(self.work, "quorvane.xml")
        env = dict(os.environ, LC_ALL="C", HOME=self.root)
        for name, data in game_files():
            with self.subTest(game_file=name):
                with open(game, "wb") as out:
                    out.write(data)
                setup = os.path.join(self.installation, "setup")
                run = subprocess.run([setup, "--list", "--json"], cwd=self.root, env=env,
                                     capture_output=True, timeout=60)
                if run.returncode == 0:
                    self.check_document(run.stdout)
                    continue
                # A file in a form that the program does not read is refused by --list
                # alike, with the reason and no document.
                listed = subprocess.run([setup, "--list"], cwd=self.root, env=env,
                                        capture_output=True, timeout=60)
                self.assertEqual((run.returncode, run.stdout, run.stderr),
                                 (255, b"", listed.stderr), run.stderr)
                self.assertEqual(listed.returncode, 255)
                self.assertTrue(run.stderr.startswith(b"Unable to read quorvane.xml: "), run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
