"""Takes a picture of the window showing a message: a pick on the example installation
while its game file lies on a read-only disk (a small tmpfs, so it needs root).
Usage: message_screenshot.py PATH_TO_SETUP EXAMPLE_DIRECTORY OUTPUT_PNG"""

import os
import subprocess
import sys

import harness


def main(program, example, output):
    display = harness.VirtualDisplay()
    installation = harness.Installation(program, {})
    work = installation.work
    mounted = False
    try:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", work], check=True)
        mounted = True
        for name, content in harness.directory_files(example).items():
            os.makedirs(os.path.dirname(installation.path(name)), exist_ok=True)
            installation.write(installation.path(name), content)
        session = harness.Session(installation)
        try:
            session.wait_for_window()
            subprocess.run(["mount", "-o", "remount,ro", work], check=True)
            session.pick("Detail", 2)
            harness.wait_for("the message", lambda: harness.message_texts(session))
            session.screenshot(output)
        finally:
            session.stop()
    finally:
        if mounted:
            subprocess.run(["umount", work], check=True)
        installation.remove()
        display.stop()


if __name__ == "__main__":
    main(*sys.argv[1:])
