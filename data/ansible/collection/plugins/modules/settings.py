# Keeps the Quorvane game's settings on the choices given, through the game's configurator.
# Part of the collection quorvane.setup; the package also installs it where Ansible looks for
# modules by default, under the short name quorvane_settings.

DOCUMENTATION = r"""
module: settings
short_description: Keep the Quorvane game's settings on the choices given
version_added: "0.4.0"
description:
  - Switches groups of the Quorvane game's settings to the choices given, or back to the
    choices that the game's installation ships with, with the game's configurator C(setup).
    All choices of a task are one change of the game file, made only when every group and
    choice exists.
  - Reports, for every machine, each group's choice after the task and the groups that the
    task changed, with their choices before and after; in check mode the groups that would
    change, so that a run with C(--check) shows which machines drifted.
  - The task fails, with nothing run and nothing written, when I(path) holds no game
    installation, when no configurator can be started from it, or when a choice is not a
    name.
author:
  - The Quorvane developers (setup@quorvane.org)
options:
  path:
    description:
      - The game's installation directory, which holds the configurator's C(setup.config).
      - The task fails without running anything when it is not a directory holding
        C(setup.config), so that a mistyped path never reaches another game file.
    required: true
    type: path
  settings:
    description:
      - The choice of each group to be kept, as group name to choice name.
      - A choice must be a name. Quote a choice that YAML reads as something else unquoted
        (C(off), C(on), C(no), C(yes), C(false), C(true), C(null), numbers); the task
        refuses such a choice before anything runs, naming its group.
    type: dict
  reset:
    description:
      - Switch every group to the choice that the installation's own copy of the game file
        gives it, before the I(settings), which win for their groups.
      - Fails when the game file in use is the installation's own copy.
      - At least one of I(settings) and I(reset) must be given, and a task without
        I(settings) needs I(reset=true).
    type: bool
  backup:
    description:
      - Keep the game file's text as it was before the task changed it, in a file beside it,
        and return that file's name in I(backup_file).
      - No backup is made when the task changes nothing, and none in check mode.
    type: bool
    default: false
  program:
    description:
      - The configurator to start. By default C(setup) in I(path), a link to the installed
        program (C(ln -s /usr/bin/setup PATH/setup)).
      - Never one found on the search path. The configurator takes its installation
        directory from the name it is started by, so it is always started by the name
        I(path)/C(setup), whichever program runs.
    type: path
attributes:
  check_mode:
    description: Runs the configurator with C(--dry-run), which writes nothing.
    support: full
  diff_mode:
    description: Shows the game file before and after, headed by the file's name.
    support: full
  platform:
    description: Linux, where the configurator runs.
    platforms: posix
notes:
  - The configurator works on the game file of the user the task runs as. Where the
    installation names a per-user directory (its C(Version.txt)), the task changes that
    user's copy there, and I(reset) brings back the choices of the installation's own copy;
    use C(become_user) to pick the player. Without a per-user directory the task changes the
    installation's own file.
  - The configurator runs in the C locale, so that the messages of every machine in a log
    read alike.
  - >-
    A choice such as C(off) must be quoted (C(Sound: "off")); unquoted, YAML reads it as the
    boolean false, which the task refuses.
"""

EXAMPLES = r"""
- name: Every machine of the room plays at the same settings
  quorvane.setup.settings:
    path: /opt/quorvane
    settings:
      Resolution: r1024
      Detail: high
      Sound: "off"
    backup: true

- name: Back to the settings the game shipped with
  quorvane.setup.settings:
    path: /opt/quorvane
    reset: true

- name: Report which machines drifted from the room's settings, changing nothing
  quorvane.setup.settings:
    path: /opt/quorvane
    settings:
      Resolution: r1024
      Detail: high
  check_mode: true
  register: drift

- name: Name the machines that drifted
  ansible.builtin.debug:
    msg: "{{ drift.changes }}"
  when: drift.changed
"""

RETURN = r"""
settings:
  description: Every group's choice after the task, as the game reads it (in check mode, as
    the task would leave it); null for a group that has none.
  type: dict
  returned: success
  sample: {"Resolution": "r1024", "Detail": "high", "Sound": "stereo"}
changes:
  description: The groups whose choice the task changed (in check mode, would change), each
    with its choice before and after; empty when none did.
  type: dict
  returned: success
  sample: {"Detail": {"before": "low", "after": "high"}}
backup_file:
  description: The file that keeps the game file's text from before the task.
  type: str
  returned: changed and I(backup) is true, outside check mode
  sample: /home/player/.quorvane/quorvane.xml~
path:
  description: The game file that the configurator works on.
  type: str
  returned: success
  sample: /home/player/.quorvane/quorvane.xml
stdout:
  description: What the configurator printed for the change.
  type: str
  returned: always
stderr:
  description: What the configurator wrote to standard error.
  type: str
  returned: always
cmd:
  description: The configurator's command line for the change.
  type: list
  elements: str
  returned: when the configurator ran
"""

import json
import os
import re
import subprocess

from ansible.module_utils.basic import AnsibleModule

# The configurator's status for a run that had nothing to change, with --unchanged-status.
NOTHING_TO_CHANGE = 3

# The configurator's line that names the backup it made.
BACKUP_LINE = re.compile(r"^Backup: (.+)$", re.MULTILINE)


def game_directory(module):
    path = os.path.abspath(module.params["path"])
    if not os.path.isfile(os.path.join(path, "setup.config")):
        module.fail_json(msg="%s is not a game's installation directory: it holds no "
                         "setup.config" % path)
    return path


def program_of(module, path):
    program = module.params["program"] or os.path.join(path, "setup")
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        module.fail_json(msg="No configurator at %s: link the installed program there "
                         "(ln -s /usr/bin/setup %s) or name it with the option program"
                         % (program, os.path.join(path, "setup")))
    return program


def what_yaml_made(choice):
    if choice is None:
        return "null, as YAML reads an unquoted null or ~ or an empty value"
    if isinstance(choice, bool):
        words = "on, yes or true" if choice else "off, no or false"
        return "the boolean %s, as YAML reads an unquoted %s" % (str(choice).lower(), words)
    return "the number %s" % choice


def wanted_settings(module):
    """The settings as group name to choice name; fails on a choice that is not a name."""
    wanted = {}
    for group, choice in (module.params["settings"] or {}).items():
        if not isinstance(choice, str):
            module.fail_json(msg="The choice of group %s is %s, not a name: quote the choice "
                             "(%s: \"...\")" % (group, what_yaml_made(choice), group))
        wanted[str(group)] = choice
    if not wanted and not module.params["reset"]:
        module.fail_json(msg="one of the following is required: settings, reset")
    return wanted


def run(module, path, program, args):
    """Runs the configurator, by the name path/setup, in the C locale."""
    command = [os.path.join(path, "setup")] + args
    env = dict(os.environ, LC_ALL="C", LANGUAGE="")
    done = subprocess.run(command, executable=program, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    return (command, done.returncode, done.stdout.decode("utf-8", "replace"),
            done.stderr.decode("utf-8", "replace"))


def listing(module, path, program):
    """What the configurator reads of the game file: its path and its groups."""
    command, status, out, err = run(module, path, program, ["--list", "--json"])
    if status != 0:
        module.fail_json(msg=err.strip() or "setup ended with status %d" % status, rc=status,
                         stdout=out, stderr=err, cmd=command)
    return json.loads(out)


def current_settings(listed):
    return {group["name"]: group["current"] for group in listed["groups"]}


def expected_settings(listed, wanted, reset):
    """Every group's choice once the change is made, as the change asks it."""
    settings = current_settings(listed)
    if reset:
        for group in listed["groups"]:
            if group.get("default") is not None:
                settings[group["name"]] = group["default"]
    settings.update(wanted)
    return settings


def text_of(path):
    try:
        with open(path, "rb") as game:
            data = game.read()
    except OSError:
        return None
    encoding = "utf-16" if data[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8"
    return data.decode(encoding, "replace")


def lines_of(text):
    return text.split("\n") if text else []


def patched(text, diff):
    """The text with the configurator's unified diff applied; None when it does not fit."""
    old = [line + "\n" for line in lines_of(text)]
    if old and not text.endswith("\n"):
        old[-1] = old[-1][:-1]
    elif old:
        old.pop()
    new, at, in_hunk = [], 0, False
    for line in diff.splitlines(True):
        hunk = re.match(r"@@ -(\d+)(?:,(\d+))? \+\d+(?:,\d+)? @@", line)
        if hunk:
            start = int(hunk.group(1)) - (0 if hunk.group(2) == "0" else 1)
            new += old[at:start]
            at, in_hunk = start, True
        elif in_hunk and line[:1] in (" ", "-"):
            if at >= len(old) or old[at].rstrip("\n") != line[1:].rstrip("\n"):
                return None
            if line[0] == " ":
                new.append(old[at])
            at += 1
        elif in_hunk and line[:1] == "+":
            new.append(line[1:])
        elif in_hunk and line.startswith("\\") and new:
            new[-1] = new[-1].rstrip("\n")
    return "".join(new + old[at:])


def diff_of(module, game, before, stdout):
    after = text_of(game) if not module.check_mode else patched(before, stdout)
    if before is None or after is None:
        return dict(prepared=stdout)
    return dict(before=before, after=after, before_header=game, after_header=game)


def change_arguments(module, wanted):
    args = ["--unchanged-status"]
    if module.params["reset"]:
        args.append("--reset")
    for group, choice in wanted.items():
        args += ["--set", "%s=%s" % (group, choice)]
    if module.check_mode:
        args.append("--dry-run")
        if module._diff:
            args.append("--diff")
    elif module.params["backup"]:
        args.append("--backup")
    return args


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            settings=dict(type="dict"),
            reset=dict(type="bool"),
            backup=dict(type="bool", default=False),
            program=dict(type="path"),
        ),
        required_one_of=[("settings", "reset")],
        supports_check_mode=True,
    )
    path = game_directory(module)
    program = program_of(module, path)
    wanted = wanted_settings(module)
    listed = listing(module, path, program)
    game = listed["file"]
    before_text = text_of(game) if module._diff else None
    command, status, out, err = run(module, path, program, change_arguments(module, wanted))
    if status not in (0, NOTHING_TO_CHANGE):
        module.fail_json(msg=err.strip() or "setup ended with status %d" % status, rc=status,
                         stdout=out, stderr=err, cmd=command)
    changed = status == 0
    before = current_settings(listed)
    if module.check_mode or not changed:
        after = expected_settings(listed, wanted, module.params["reset"]) if changed else before
    else:
        after = current_settings(listing(module, path, program))
    result = dict(changed=changed, settings=after, path=game, stdout=out, stderr=err,
                  cmd=command, changes={group: dict(before=before.get(group), after=choice)
                                        for group, choice in after.items()
                                        if before.get(group) != choice})
    backup = BACKUP_LINE.search(out + err)
    if backup:
        result["backup_file"] = backup.group(1)
    if changed and module._diff:
        result["diff"] = diff_of(module, game, before_text, out)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
