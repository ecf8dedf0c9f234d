"""Picks on a game file that is a mount point of its own: a file bind-mounted over the game
file, as containers and game-server images have it, where no rename can replace it. In a
private mount namespace, the real program picks through the mount, with the game's
directory writable and read-only; each pick must end with status 0, the mount must show
the new text, nothing may be left beside it, and the file under the mount point must keep
its text. A --reset takes the same way. Root only: it mounts.

Usage: mounted_file_test.py PATH_TO_SETUP
Exit status 77 (skipped) when not run as root or when no mount namespace can be made."""

import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
TIMEOUT = 60  # seconds for any one command
GAME = "quorvane.xml"
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
SETTINGS = "program_name Quorvane\nconfig_file %s\ntemp_file %s\ncolumns 3\n"
NAMESPACE = ["unshare", "--mount", "--propagation", "private"]


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT,
                          stdin=subprocess.DEVNULL, **options)


def must(command, **options):
    done = run(command, **options)
    if done.returncode != 0:
        raise AssertionError("%s: status %d\n%s" % (" ".join(command), done.returncode,
                                                   done.stderr.decode(errors="replace")))
    return done


def write(path, content):
    with open(path, "wb") as out:
        out.write(content)


def read(path):
    with open(path, "rb") as source:
        return source.read()


class Installation:
    """The program beside the example's own copy of the game file (what --reset goes back
    to), with "Version.txt" naming `games` as the per-user directory and the temporary
    file in a directory of its own."""

    def __init__(self, program, root, games):
        self.root = os.path.join(root, "installation")
        os.mkdir(self.root)
        os.symlink(os.path.abspath(program), os.path.join(self.root, "setup"))
        shutil.copy(os.path.join(EXAMPLES, GAME), self.root)
        temp = os.path.join(root, "temp", GAME + ".temp")
        os.mkdir(os.path.dirname(temp))
        write(os.path.join(self.root, "Version.txt"), (games + "\n").encode())
        write(os.path.join(self.root, "setup.config"), (SETTINGS % (GAME, temp)).encode())

    def run(self, args):
        return run([os.path.join(self.root, "setup")] + args, cwd=self.root)


def reference_after(program, root, text, pick):
    """What the pick makes of `text` in a file of the ordinary kind."""
    place = tempfile.mkdtemp(dir=root)
    installation = Installation(program, place, place)
    write(os.path.join(place, GAME), text)
    must([os.path.join(installation.root, "setup"), "--set", pick], cwd=installation.root)
    return read(os.path.join(place, GAME))


def check_mount(failures, program, root, read_only_directory):
    where = "a bind-mounted game file in a %s directory" % (
        "read-only" if read_only_directory else "writable")
    games = os.path.join(root, "games")
    game = os.path.join(games, GAME)
    mounted = os.path.join(root, "mounted", GAME)
    os.makedirs(games)
    os.makedirs(os.path.dirname(mounted))
    example = read(os.path.join(EXAMPLES, GAME))
    under = example + b"<!-- the file under the mount point -->\n"
    write(game, under)
    write(mounted, example)
    installation = Installation(program, root, games)
    must(["mount", "--bind", mounted, game])
    if read_only_directory:
        # The game's directory read-only, as a container's image is, with only the
        # game file writable: bound on itself read-only, then the file on top.
        must(["umount", game])
        must(["mount", "--bind", games, games])
        must(["mount", "-o", "remount,bind,ro", games])
        must(["mount", "--bind", mounted, game])

    text = example
    picks = ["Resolution=r640", "Detail=high", "Resolution=r1024"]
    for pick in picks:
        group, choice = pick.split("=")
        done = installation.run(["--set", pick, "--get", group])
        what = "%s: pick %s" % (where, pick)
        stderr = done.stderr.decode(errors="replace")
        if done.returncode != 0 or stderr:
            failures.append("%s: status %d, %r" % (what, done.returncode, stderr))
        if done.stdout != (choice + "\n").encode():
            failures.append("%s: --get says %r" % (what, done.stdout))
        text = reference_after(program, root, text, pick)
        if read(game) != text:
            failures.append("%s: the mount lacks the new text" % what)
        if read(mounted) != text:
            failures.append("%s: the mounted file lacks the new text" % what)
        if os.listdir(games) != [GAME]:
            failures.append("%s: the game's directory holds %s" % (what, os.listdir(games)))

    done = installation.run(["--reset"])
    if done.returncode != 0 or done.stderr:
        failures.append("%s: --reset: status %d, %r" % (where, done.returncode, done.stderr))
    if read(game) != example:
        failures.append("%s: --reset did not bring back the installation's choices" % where)

    must(["umount", game])
    if read_only_directory:
        must(["umount", games])
    if read(game) != under:
        failures.append("%s: the file under the mount point changed" % where)
    if sorted(os.listdir(games)) != [GAME]:
        failures.append("%s: under the mount point lies %s" % (where, os.listdir(games)))


def inside(program):
    """Runs in the private mount namespace: its mounts end with it."""
    failures = []
    for read_only_directory in (False, True):
        root = tempfile.mkdtemp(prefix="setup-mounted-")
        try:
            check_mount(failures, program, root, read_only_directory)
        finally:
            run(["umount", "-R", os.path.join(root, "games")])
            shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


def main(program):
    if os.geteuid() != 0:
        print("SKIPPED: needs root to bind-mount a file over the game file")
        return SKIPPED
    probe = run(NAMESPACE + ["true"])
    if probe.returncode != 0:
        print("SKIPPED: no private mount namespace can be made here: %s"
              % probe.stderr.decode(errors="replace").strip())
        return SKIPPED
    done = subprocess.run(NAMESPACE + [sys.executable, os.path.abspath(__file__), program,
                                       "--inside"], timeout=10 * TIMEOUT)
    return done.returncode


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[2] == "--inside":
        sys.exit(inside(sys.argv[1]))
    sys.exit(main(sys.argv[1]))
