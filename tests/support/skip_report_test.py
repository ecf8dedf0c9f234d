"""The skip report that scripts/test prints after CTest, on a JUnit file of the forms that
this suite's tests skip in: a GoogleTest skip, a case that a test skips in GoogleTest's
words, a script's exit status 77, and unittest's skipped cases in a test that passed.
Usage: skip_report_test.py"""

import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "skip_report.py")

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="suite" tests="5" failures="0" disabled="0" skipped="3">
  <testcase name="Disk.Full" classname="Disk.Full" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>[ RUN      ] Disk.Full
disk_test.cpp:12: Skipped
mounting a small tmpfs needs root: Operation not permitted
[  SKIPPED ] Disk.Full (0 ms)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Disk.Full
</system-out>
  </testcase>
  <testcase name="Safety.Table" classname="Safety.Table" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>[ RUN      ] Safety.Table
[  SKIPPED ] another user's file: needs root to give a file away
[       OK ] Safety.Table (151 ms)
</system-out>
  </testcase>
  <testcase name="install.apt" classname="install.apt" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>skipped: needs root: installs the .deb
</system-out>
  </testcase>
  <testcase name="gui" classname="gui" status="run">
    <system-out>test_ok (__main__.A.test_ok) ... ok
test_full (__main__.B.test_full) ... skipped "needs root: the game file's disk"
test_plain (__main__.B.test_plain) ... skipped 'no display here'
OK (skipped=2)
</system-out>
  </testcase>
  <testcase name="quiet" classname="quiet" status="run">
    <system-out>all good
</system-out>
  </testcase>
</testsuite>
"""


def report(junit_text):
    with tempfile.NamedTemporaryFile("w", suffix=".xml") as junit:
        junit.write(junit_text)
        junit.flush()
        return subprocess.run([sys.executable, REPORT, junit.name], capture_output=True,
                              text=True, check=True).stdout


class SkipReportTest(unittest.TestCase):
    def test_every_skip_is_listed_once_with_its_reason(self):
        self.assertEqual(report(JUNIT).splitlines(), [
            "Skipped (5), and why:",
            "  Disk.Full: mounting a small tmpfs needs root: Operation not permitted",
            "  Safety.Table: another user's file: needs root to give a file away",
            "  install.apt: needs root: installs the .deb",
            "  gui: test_full: needs root: the game file's disk",
            "  gui: test_plain: no display here",
        ])

    def test_nothing_skipped_prints_nothing(self):
        quiet = JUNIT[:JUNIT.index('  <testcase name="Disk.Full"')] + JUNIT[
            JUNIT.index('  <testcase name="quiet"'):]
        self.assertEqual(report(quiet), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
