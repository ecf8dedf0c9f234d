"""Prints each skipped test with its reason, from the JUnit file of a CTest run, since
CTest's own summary says only "Skipped". A test that CTest ran whole may have skipped some
of its cases (the window tests' unittest cases): those are listed too.
Usage: skip_report.py JUNIT_XML"""

import re
import sys
import xml.etree.ElementTree as ElementTree

# unittest at verbosity 2: "test_name (module.Class.test_name) ... skipped 'why'", in
# double quotes when the reason holds a single one.
UNITTEST_SKIP = re.compile(r"""^(\w+) \(.*\) \.\.\. skipped (['"])(.*)\2$""")
# GoogleTest: "file:line: Skipped", the message, then "[  SKIPPED ] Suite.Name (N ms)"
GTEST_SKIPPED = re.compile(r"^.*:\d+: Skipped$")
# GoogleTest's own lines: the end of a skipped test, and the list at the end of the run.
GTEST_SKIPPED_TEST = re.compile(
    r"^\[  SKIPPED \] (\S+( \(\d+ ms\))?|\d+ tests?, listed below:)$")
# A case of a table that a test skips by itself, in GoogleTest's words: "[  SKIPPED ] why"
OWN_SKIP = "[  SKIPPED ] "


def gtest_reasons(lines):
    """The message lines between each GoogleTest "Skipped" line and its "[  SKIPPED ]"
    line, and the reasons of the cases that a test skipped in its own words."""
    reasons = []
    for at, line in enumerate(lines):
        if GTEST_SKIPPED.match(line):
            message = []
            for after in lines[at + 1:]:
                if after.startswith(OWN_SKIP):
                    break
                message.append(after.strip())
            reasons.append(" ".join(part for part in message if part))
        elif line.startswith(OWN_SKIP) and not GTEST_SKIPPED_TEST.match(line):
            reasons.append(line[len(OWN_SKIP):].strip())
    return reasons


def skipped_cases(testcase):
    """(name, reason) of every skip in one CTest test."""
    output = testcase.findtext("system-out") or ""
    lines = output.splitlines()
    name = testcase.get("name")
    if testcase.get("status") == "notrun":
        reasons = gtest_reasons(lines)
        if not reasons:
            said = [line.strip() for line in lines if line.strip()]
            reasons = [said[-1].removeprefix("skipped: ") if said
                       else testcase.find("skipped").get("message", "")]
        return [(name, reason) for reason in reasons]
    return [(f"{name}: {match.group(1)}", match.group(3))
            for match in map(UNITTEST_SKIP.match, lines) if match]


def main(junit):
    skips = []
    for testcase in ElementTree.parse(junit).getroot().iter("testcase"):
        skips += skipped_cases(testcase)
    if not skips:
        return
    print(f"Skipped ({len(skips)}), and why:")
    for name, reason in skips:
        print(f"  {name}: {reason}")


if __name__ == "__main__":
    main(*sys.argv[1:])
