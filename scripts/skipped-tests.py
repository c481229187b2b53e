#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Lists the tests that the last CTest run in a build folder skipped, each
with its reason: GoogleTest's GTEST_SKIP() and the Python tests' skips."""

import os
import re
import sys


def skipped(log):
    found = []
    # GoogleTest: "file:line: Skipped", the reason, then "[  SKIPPED ] name".
    for match in re.finditer(r"^[^\n]*: Skipped\n(.*?)\n?\[  SKIPPED \] (\S+)", log, re.M | re.S):
        found.append((match.group(2), " ".join(match.group(1).split())))
    # The Python tests (scripts/drive/support.py): "SKIPPED name: reason".
    for match in re.finditer(r"^SKIPPED (\S+): (.*)$", log, re.M):
        found.append(match.groups())
    return found


def main(build):
    path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(path):
        return
    with open(path, errors="replace") as file:
        found = skipped(file.read())
    if found:
        print("Skipped in %s:" % build)
        for name, reason in found:
            print("  %s: %s" % (name, reason or "(no reason given)"))


if __name__ == "__main__":
    for folder in sys.argv[1:]:
        main(folder)
