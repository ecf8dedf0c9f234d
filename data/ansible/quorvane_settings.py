# Keeps the Quorvane game's settings on the choices given, through the game's configurator.
# Installed where Ansible looks for modules by default; a playbook names it
# quorvane_settings.

DOCUMENTATION = r"""
module: quorvane_settings
short_description: Keep the Quorvane game's settings on the choices given
description:
  - Switches groups of the Quorvane game's settings to the choices given, or back to the
    choices that the game's installation ships with, with the game's configurator C(setup).
    All choices of a task are one change of the game file, made only when every group and
    choice exists.
  - The configurator works on the game file of the user the task runs as (its copy in the
    per-user directory that the installation's C(Version.txt) names, else the
    installation's own).
  - Check mode writes nothing and says whether the file would change; diff mode shows the
    change as a unified diff of the game file.
options:
  path:
    description: The game's installation directory, where C(setup.config) is.
    required: true
    type: path
  settings:
    description: The choice of each group to be kept, as group name to choice name.
    type: dict
  reset:
    description:
      - Switch every group to the choice that the installation's own copy of the game
        file gives it, before the I(settings), which win for their groups.
      - Fails when the game file in use is the installation's own copy.
    type: bool
    default: false
  program:
    description:
      - The configurator to start. By default C(setup) in I(path) where there is one (a
        link to the installed program, as the configurator's README advises), else
        C(setup) on the search path.
      - It is started under the name I(path)/setup in either case, since it takes its
        installation directory from the path it is started by.
    type: path
"""

EXAMPLES = r"""
- name: Every machine of the room plays at the same settings
  quorvane_settings:
    path: /opt/quorvane
    settings:
      Resolution: r1024
      Detail: high
      Sound: surround

- name: Back to the settings the game shipped with
  quorvane_settings:
    path: /opt/quorvane
    reset: true
"""

RETURN = r"""
stdout:
  description: What the configurator printed; in check or diff mode, the diff.
  type: str
  returned: always
"""

import os
import shutil
import subprocess

from ansible.module_utils.basic import AnsibleModule

# The configurator's status for a run that had nothing to change, with --unchanged-status.
NOTHING_TO_CHANGE = 3


def program_of(module, path):
    if module.params["program"]:
        return module.params["program"]
    beside = os.path.join(path, "setup")
    if os.path.exists(beside):
        return beside
    found = shutil.which("setup")
    if not found:
        module.fail_json(msg="No configurator: neither %s nor setup on the search path" % beside)
    return found


def arguments(module):
    args = ["--unchanged-status"]
    if module.params["reset"]:
        args.append("--reset")
    for group, choice in (module.params["settings"] or {}).items():
        args += ["--set", "%s=%s" % (group, choice)]
    if module.check_mode:
        args.append("--dry-run")
    elif module._diff:
        args.append("--diff")
    return args


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            settings=dict(type="dict"),
            reset=dict(type="bool", default=False),
            program=dict(type="path"),
        ),
        required_one_of=[("settings", "reset")],
        supports_check_mode=True,
    )
    path = os.path.abspath(module.params["path"])
    program = program_of(module, path)
    command = [os.path.join(path, "setup")] + arguments(module)
    run = subprocess.run(command, executable=program, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stdout = run.stdout.decode("utf-8", "replace")
    stderr = run.stderr.decode("utf-8", "replace")
    if run.returncode not in (0, NOTHING_TO_CHANGE):
        module.fail_json(msg=stderr.strip() or "setup ended with status %d" % run.returncode,
                         rc=run.returncode, stdout=stdout, stderr=stderr, cmd=command)
    changed = run.returncode == 0
    result = dict(changed=changed, stdout=stdout, stderr=stderr, cmd=command)
    if changed and module._diff:
        result["diff"] = dict(prepared=stdout)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
