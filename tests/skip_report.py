"""Prints each skipped test with its reason, from the JUnit file of a CTest run, since
CTest's own summary says only "Skipped". A test that CTest ran whole may have skipped some
of its cases (the window tests' unittest cases): those are listed too.
Usage: skip_report.py JUNIT_XML"""

import re
import sys
import xml.etree.ElementTree as ElementTree

# unittest at verbosity 2: "test_name (module.Class.test_name) ... skipped 'why'"
UNITTEST_SKIP = re.compile(r"^(\w+) \(.*\) \.\.\. skipped '(.*)'$")
# GoogleTest: "file:line: Skipped", the message, then "[  SKIPPED ] Suite.Name (N ms)"
GTEST_SKIPPED = re.compile(r"^.*:\d+: Skipped$")


def gtest_reason(lines):
    """The message lines between GoogleTest's "Skipped" line and its "[  SKIPPED ]" line."""
    for at, line in enumerate(lines):
        if GTEST_SKIPPED.match(line):
            message = []
            for after in lines[at + 1:]:
                if after.startswith("[  SKIPPED ]"):
                    break
                message.append(after.strip())
            return " ".join(part for part in message if part)
    return ""


def skipped_cases(testcase):
    """(name, reason) of every skip in one CTest test."""
    output = testcase.findtext("system-out") or ""
    lines = output.splitlines()
    name = testcase.get("name")
    if testcase.get("status") == "notrun":
        reason = gtest_reason(lines)
        if not reason:
            said = [line.strip() for line in lines if line.strip()]
            reason = said[-1] if said else testcase.find("skipped").get("message", "")
        return [(name, reason)]
    return [(f"{name}: {match.group(1)}", match.group(2))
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
