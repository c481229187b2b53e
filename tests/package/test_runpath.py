# SPDX-License-Identifier: MIT

"""No program that the build makes names a folder to load libraries from:
no RPATH or RUNPATH entry in its ELF dynamic section, which an empty,
relative or $ORIGIN-less entry would make a way to load another user's
code from the folder a copy is started in. Arguments: the programs."""

import subprocess
import sys
import unittest

from drive.support import main

PROGRAMS = []


class RunPath(unittest.TestCase):
    def test_no_program_has_a_library_search_path(self):
        self.assertTrue(PROGRAMS)
        for program in PROGRAMS:
            dynamic = subprocess.run(["readelf", "-d", "-W", program], capture_output=True, text=True, check=True).stdout
            self.assertIn("(NEEDED)", dynamic, program + ": no dynamic section read")
            entries = [line.strip() for line in dynamic.splitlines() if "(RPATH)" in line or "(RUNPATH)" in line]
            self.assertEqual(entries, [], program)


if __name__ == "__main__":
    while len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PROGRAMS.append(sys.argv.pop(1))
    main()
