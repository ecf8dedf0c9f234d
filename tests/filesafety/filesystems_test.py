"""Picks on the disks that players keep games on: a filesystem image on a loop device,
mounted for a test user as that user's own disk would be (its uid and gid, umask=000 and
umask=022, and where every file gets the mount's group, one that the user is not in), and
the real program run as that user. Each pick is checked (status, bytes, what --get says,
the temporary file), with the temporary file on another disk and beside the game file;
then two loops pick at once, and nothing may be left beside the game file, also once the
disk is mounted anew; where the disk has hard links, picks on a file with two names are
checked too. Root only: it makes loop devices and mounts.

Usage: filesystems_test.py PATH_TO_SETUP KIND, KIND one of ntfs, exfat, fat, bindfs, fuse2fs.
Exit status 77 (skipped) when not run as root, or without FUSE, loop devices or the kind's
tools."""

import collections
import hashlib
import os
import pwd
import grp
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIPPED = 77
IMAGE_SIZE = 64 << 20
PICKS = 4  # alternating picks per placement of the temporary file and size of game file
LOOP_PICKS = 8  # picks per loop when two loops pick at once
TIMEOUT = 60  # seconds for any one command

GAME = "quorvane.xml"
TEMP = "quorvane.xml.temp"
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
SETTINGS = "program_name Quorvane\nconfig_file %s\ntemp_file %s\ncolumns 3\n"


def game_texts():
    """The example's game file (2 KiB, a part of one cluster), and the same with plain
    lines after it, so that a pick writes some hundred KiB: many writes through FUSE. Picks
    make both grow and shrink."""
    with open(os.path.join(EXAMPLES, GAME)) as source:
        text = source.read()
    filler = "".join("<!-- filler line %05d -->\n" % i for i in range(4000))
    return {"2 KiB": text.encode(), "100 KiB": (text + filler).encode()}


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT, **options)


def must(command, **options):
    done = run(command, **options)
    if done.returncode != 0:
        raise AssertionError("%s: status %d\n%s" % (" ".join(command), done.returncode,
                                                   done.stderr.decode(errors="replace")))
    return done


def free_id(taken=None):
    """A user and group id that no account has: the test user, which exists only here."""
    for candidate in range(64321, 64999):
        if candidate == taken:
            continue
        try:
            pwd.getpwuid(candidate)
            continue
        except KeyError:
            pass
        try:
            grp.getgrgid(candidate)
        except KeyError:
            return candidate
    raise AssertionError("no free user id")


USER = None


# ---- the kinds of disk ------------------------------------------------------------------

class Kind:
    """How a disk of one kind is made and mounted. `mount(device, point, mounting, work)`
    gives the commands that mount `device` on `point` for the test user; `work` is a
    directory for anything else it needs. `fixed_modes`: every file has the mount's owner,
    group and mode."""

    def __init__(self, tools, make, mount, fixed_modes):
        self.tools, self.make, self.mount, self.fixed_modes = tools, make, mount, fixed_modes


# How a disk is mounted: its umask, and the group that its files get.
Mounting = collections.namedtuple("Mounting", "umask group")


def fuse_options(mounting):
    return "uid=%d,gid=%d,umask=%s,allow_other" % (USER, mounting.group, mounting.umask)


def bindfs_mount(device, point, mounting, work):
    # An ext4 disk shown through bindfs as the user's own, one mode for all, no xattrs.
    below = os.path.join(work, "below")
    os.mkdir(below)
    perms = "0777" if mounting.umask == "000" else "0755"
    return [["mount", device, below],
            ["bindfs", "-u", str(USER), "-g", str(mounting.group), "-p", perms, "--chmod-ignore",
             "--chown-ignore", "--xattr-none", below, point]]


KINDS = {
    "ntfs": Kind(["mkntfs", "ntfs-3g"], lambda d: ["mkntfs", "-q", "-F", "-f", d],
                 lambda d, p, m, w: [["ntfs-3g", "-o", fuse_options(m), d, p]], True),
    "exfat": Kind(["mkfs.exfat", "mount.exfat-fuse"], lambda d: ["mkfs.exfat", d],
                  lambda d, p, m, w: [["mount.exfat-fuse", "-o", fuse_options(m), d, p]], True),
    "fat": Kind(["mkfs.vfat", "fusefat"], lambda d: ["mkfs.vfat", d],
                lambda d, p, m, w: [["fusefat", "-o", "rw+," + fuse_options(m), d, p]], True),
    "bindfs": Kind(["mkfs.ext4", "bindfs"], lambda d: ["mkfs.ext4", "-q", d], bindfs_mount,
                   True),
    # An ext4 disk through FUSE, where owners and modes mean what they say: the user's
    # umask is the process's own.
    "fuse2fs": Kind(["mkfs.ext4", "fuse2fs"],
                    lambda d: ["mkfs.ext4", "-q", "-E", "root_owner=%d:%d" % (USER, USER), d],
                    lambda d, p, m, w: [["fuse2fs", "-o", "allow_other", d, p]], False),
}


class Disk:
    """A filesystem of one kind on a loop device, made and mounted for the test user by
    `make`; removed with its loop device and image by `remove`, whatever happened before."""

    def __init__(self, kind, mounting):
        self.kind, self.mounting = kind, mounting
        self.work = tempfile.mkdtemp(prefix="setup-disk-")
        os.chmod(self.work, 0o755)
        self.point = os.path.join(self.work, "disk")
        os.mkdir(self.point)
        self.image = os.path.join(self.work, "image")
        with open(self.image, "wb") as image:
            image.truncate(IMAGE_SIZE)
        self.device = None
        self.mounted = []

    def make(self):
        self.device = must(["losetup", "-f", "--show", self.image]).stdout.decode().strip()
        must(KINDS[self.kind].make(self.device))
        self.mount()

    def mount(self):
        for command in KINDS[self.kind].mount(self.device, self.point, self.mounting, self.work):
            # Mounted anew, the device may still be held by the daemon of the last mount,
            # which leaves a moment after the unmount.
            deadline = time.monotonic() + TIMEOUT
            done = run(command)
            while done.returncode != 0 and time.monotonic() < deadline:
                time.sleep(0.1)
                done = run(command)
            if done.returncode != 0:
                raise AssertionError("%s: status %d\n%s" % (" ".join(command), done.returncode,
                                                           done.stderr.decode(errors="replace")))
            self.mounted.append(command[-1])
        if not os.path.ismount(self.point):
            raise AssertionError("%s did not mount on %s" % (self.kind, self.point))

    def unmount(self):
        while self.mounted:
            point = self.mounted.pop()
            try:
                unmounted = run(["umount", point]).returncode == 0
            except subprocess.TimeoutExpired:
                unmounted = False  # a daemon that hangs: detached all the same
            if not unmounted:
                run(["umount", "-l", point])

    def remount(self):
        self.unmount()
        if self.kind == "bindfs":
            os.rmdir(os.path.join(self.work, "below"))
        self.mount()

    def remove(self):
        self.unmount()
        if self.device:
            run(["losetup", "-d", self.device])
        shutil.rmtree(self.work, ignore_errors=True)


# ---- the program, as the test user and as a reference ----------------------------------

class Installation:
    """The program and its settings in an installation directory of their own (the build
    tree may lie where the test user may not go), with "Version.txt" naming the game's
    directory on the disk as the per-user directory."""

    def __init__(self, program, games, temp_file):
        self.root = tempfile.mkdtemp(prefix="setup-install-")
        os.chmod(self.root, 0o755)
        self.program = os.path.join(self.root, "setup")
        shutil.copy(program, self.program)
        os.chmod(self.program, 0o755)
        write(os.path.join(self.root, "Version.txt"), (games + "\n").encode())
        write(os.path.join(self.root, "setup.config"), (SETTINGS % (GAME, temp_file)).encode())
        self.temp = os.path.join(games, temp_file)

    def run(self, args, umask):
        return run([self.program] + args, cwd=self.root, user=USER, group=USER,
                   extra_groups=[], umask=int(umask, 8), stdin=subprocess.DEVNULL,
                   env={"PATH": "/usr/bin:/bin", "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", ""),
                        "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "")})

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def give_to_user(path):
    """Gives the test user a file made by root; where every file has the mount's owner
    (fusefat has no chown at all), it is the user's already."""
    try:
        os.chown(path, USER, USER)
    except OSError:
        if os.stat(path).st_uid != USER:
            raise


def write(path, content):
    with open(path, "wb") as out:
        out.write(content)


def read(path):
    with open(path, "rb") as source:
        return source.read()


class Reference:
    """What a pick must leave: the same pick made by the same program on a copy of the
    text in a directory of the ordinary kind."""

    def __init__(self, program):
        self.root = tempfile.mkdtemp(prefix="setup-reference-")
        self.program = os.path.join(self.root, "setup")
        os.symlink(os.path.abspath(program), self.program)
        write(os.path.join(self.root, "Version.txt"), (self.root + "\n").encode())
        write(os.path.join(self.root, "setup.config"), (SETTINGS % (GAME, TEMP)).encode())
        self.known = {}

    def after(self, text, *picks):
        key = (hashlib.sha256(text).hexdigest(),) + picks
        if key not in self.known:
            write(os.path.join(self.root, GAME), text)
            args = [arg for pick in picks for arg in ("--set", pick)]
            must([self.program] + args, cwd=self.root, stdin=subprocess.DEVNULL)
            self.known[key] = read(os.path.join(self.root, GAME))
        return self.known[key]

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


# ---- the checks -------------------------------------------------------------------------

def entries(directory):
    """The names in the directory, once FUSE has let go of the files it hid: a file that
    is still open when a rename replaces it becomes ".fuse_hidden..." until its last
    holder (the pick that read it, a --get) has closed it, which the daemon learns a
    moment after the process has ended."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        names = sorted(os.listdir(directory))
        hidden = [name for name in names if name.startswith(".fuse_hidden")]
        if not hidden or time.monotonic() > deadline:
            return names
        time.sleep(0.05)


class Failures:
    def __init__(self):
        self.found = []

    def check(self, condition, what):
        if not condition:
            self.found.append(what)
        return condition


def pick_and_check(failures, installation, reference, games, umask, before, group, choice,
                   beside, where, links=()):
    """One pick on the game file that should hold `before`; returns the text it should
    leave."""
    game = os.path.join(games, GAME)
    done = installation.run(["--set", "%s=%s" % (group, choice), "--get", group], umask)
    what = "%s: pick %s=%s" % (where, group, choice)
    stderr = done.stderr.decode(errors="replace")
    failures.check(done.returncode == 0, "%s: status %d, %r" % (what, done.returncode, stderr))
    failures.check(stderr == "", "%s: said %r" % (what, stderr))
    failures.check(done.stdout == (choice + "\n").encode(),
                   "%s: --get says %r" % (what, done.stdout))
    expected = reference.after(before, "%s=%s" % (group, choice))
    failures.check(read(game) == expected, "%s: the game file lacks the new text" % what)
    failures.check(read(installation.temp) == expected,
                   "%s: the temporary file lacks the new text" % what)
    left = entries(games)
    failures.check(left == sorted([GAME] + [TEMP] * beside + list(links)),
                   "%s: the game's directory holds %s" % (what, left))
    for link in links:
        failures.check(read(os.path.join(games, link)) == expected,
                       "%s: the second name %s lacks the new text" % (what, link))
    return expected


def two_loops(failures, installation, games, umask, where):
    """Two loops pick at once, each its own group; every pick must go through and be
    what --get says right after it, as no pick of the other loop may undo it."""
    loops = {"Detail": ["low", "high"], "Sound": ["off", "surround"]}

    def loop(group, choices):
        for i in range(LOOP_PICKS):
            choice = choices[i % 2]
            done = installation.run(["--set", "%s=%s" % (group, choice), "--get", group], umask)
            what = "%s: %s=%s in loop round %d" % (where, group, choice, i)
            failures.check(done.returncode == 0 and done.stderr == b"",
                           "%s: status %d, %r" % (what, done.returncode, done.stderr))
            failures.check(done.stdout == (choice + "\n").encode(),
                           "%s: --get says %r" % (what, done.stdout))

    threads = [threading.Thread(target=loop, args=item) for item in loops.items()]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return ["%s=%s" % (group, choices[(LOOP_PICKS - 1) % 2]) for group, choices in loops.items()]


def check_disk(failures, program, kind, mounting, reference):
    umask = mounting.umask
    where = "%s, umask=%s" % (kind, umask)
    if mounting.group != USER:
        where += ", a group the user is not in"
    disk = Disk(kind, mounting)
    installations = []
    try:
        disk.make()
        games = os.path.join(disk.point, "Games")
        os.mkdir(games)
        give_to_user(games)
        game = os.path.join(games, GAME)

        # The temporary file elsewhere: in a directory of the user's on another disk.
        elsewhere = tempfile.mkdtemp(prefix="setup-temp-")
        os.chown(elsewhere, USER, USER)
        installations.append(Installation(program, games, os.path.join(elsewhere, TEMP)))
        installations[-1].elsewhere = elsewhere
        # The temporary file beside the game file, as the example installation has it.
        installations.append(Installation(program, games, TEMP))

        choices = ["r640", "r1024"]
        for installation in installations:
            beside = installation is installations[-1]
            for size, text in game_texts().items():
                # A new file: fusefat cannot write an old one over from its start.
                if os.path.exists(game):
                    os.unlink(game)
                write(game, text)
                give_to_user(game)
                place = "%s, temporary file %s, a game file of %s" % (
                    where, "beside" if beside else "elsewhere", size)
                for i in range(PICKS):
                    text = pick_and_check(failures, installation, reference, games, umask, text,
                                          "Resolution", choices[i % 2], beside, place)

        finals = two_loops(failures, installations[-1], games, umask, where + ", two loops")
        expected = reference.after(text, *finals)
        failures.check(read(game) == expected,
                       "%s, two loops: the game file is not what the last picks make" % where)

        # What the disk itself holds, once mounted anew.
        disk.remount()
        failures.check(read(game) == expected,
                       "%s: after mounting anew the game file lacks the last picks" % where)
        left = entries(games)
        failures.check(left == [GAME, TEMP], "%s: after mounting anew, %s" % (where, left))

        # A second hard link, where the disk has them: the file is rewritten in place.
        try:
            os.link(game, os.path.join(games, "second.xml"))
        except OSError:
            pass  # FAT and exFAT have none
        else:
            text = expected
            for choice in choices:
                text = pick_and_check(failures, installations[-1], reference, games, umask, text,
                                      "Resolution", choice, True, where + ", a second link",
                                      ["second.xml"])
            os.unlink(os.path.join(games, "second.xml"))

        if not KINDS[kind].fixed_modes:
            check_safety_rule(failures, installations[-1], games, umask, where)
    finally:
        for installation in installations:
            installation.remove()
            if hasattr(installation, "elsewhere"):
                shutil.rmtree(installation.elsewhere, ignore_errors=True)
        disk.remove()


def check_safety_rule(failures, installation, games, umask, where):
    """Where modes mean something, a temporary file that others may write is not used,
    even the user's own, and with no other place for it the program stops first."""
    temp = os.path.join(games, TEMP)
    os.chmod(temp, 0o666)
    game = os.path.join(games, GAME)
    before = read(game)
    done = installation.run(["--set", "Resolution=r800"], umask)
    what = where + ": a temporary file that others may write"
    # Beneath the message, the file and why it was not used; then its fallback.
    said = ("Unable to write to %s\n%s: other users may write to it\n" % (TEMP, temp)).encode()
    failures.check(done.returncode == 255 and done.stderr.startswith(said),
                   "%s: status %d, %r" % (what, done.returncode, done.stderr))
    failures.check(read(game) == before, what + ": the game file changed")
    # Asking the disk whether it keeps modes leaves the refused file's mode as it was.
    mode = os.stat(temp).st_mode & 0o777
    failures.check(mode == 0o666, "%s: left with mode %o" % (what, mode))


def main():
    program, kind = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("SKIPPED: needs root to make loop devices and mount %s on them" % kind)
        return SKIPPED
    absent = [device for device in ("/dev/fuse", "/dev/loop-control") if not os.path.exists(device)]
    if absent:
        print("SKIPPED: this system has no %s" % " and no ".join(absent))
        return SKIPPED
    missing = [tool for tool in KINDS[kind].tools + ["losetup"] if not shutil.which(tool)]
    if missing:
        print("SKIPPED: %s missing (bash scripts/test installs them)" % ", ".join(missing))
        return SKIPPED
    global USER
    USER = free_id()
    # Mounted for the user, but with a group that the user is not in, as gid=100 would be
    # for a user outside "users".
    mountings = [Mounting("000", USER), Mounting("022", USER)]
    if KINDS[kind].fixed_modes:
        mountings.append(Mounting("000", free_id(USER)))
    failures = Failures()
    reference = Reference(program)
    try:
        for mounting in mountings:
            check_disk(failures, program, kind, mounting, reference)
    finally:
        reference.remove()
    for failure in failures.found:
        print("FAILED:", failure)
    print("%s: %d failures" % (kind, len(failures.found)))
    return 1 if failures.found else 0


if __name__ == "__main__":
    sys.exit(main())
