"""Two builds of one commit give the same released files byte for byte:
the build folder's packages are made with a SOURCE_DATE_EPOCH, then the
executable is linked and stamped anew, its staged files copied anew and the
packages made again. The folder is left with an executable of the real
time, as a build without SOURCE_DATE_EPOCH has it.

Arguments: the build folder, the target that makes the packages, the
executable's target and its path, its build stamp's objects (between
semicolons, as CMake lists them), and the packages' file names (globs) in
the folder."""

import glob
import hashlib
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support import main  # noqa: E402

BUILD, TARGET, EXECUTABLE, EXECUTABLE_PATH, STAMP_OBJECTS = "", "", "", "", ""
PACKAGES = []
# 2023-11-14 22:13:20 UTC: any time other than now.
EPOCH = "1700000000"


def build(target, epoch):
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if epoch:
        env["SOURCE_DATE_EPOCH"] = epoch
    result = subprocess.run(["cmake", "--build", BUILD, "--target", target], env=env, capture_output=True,
                            text=True, timeout=1800)
    if result.returncode != 0:
        raise AssertionError("building %s failed:\n%s%s" % (target, result.stdout[-3000:], result.stderr[-3000:]))


def digests():
    found = {}
    for pattern in PACKAGES:
        paths = glob.glob(os.path.join(BUILD, pattern))
        if len(paths) != 1:
            raise AssertionError("%s names %d files in %s" % (pattern, len(paths), BUILD))
        with open(paths[0], "rb") as file:
            found[os.path.basename(paths[0])] = hashlib.sha256(file.read()).hexdigest()
    return found


def stamp(executable):
    """The build time that the executable carries."""
    with open(executable, "rb") as file:
        data = file.read()
    match = re.search(rb"[A-Z][a-z]{2} [ 0-9]\d \d{4}, \d\d:\d\d:\d\d", data)
    return match.group(0).decode() if match else None


class Reproducible(unittest.TestCase):
    def tearDown(self):
        build(EXECUTABLE, None)

    def test_two_builds_of_one_commit_are_the_same(self):
        build(TARGET, EPOCH)
        first = digests()
        self.assertEqual(stamp(EXECUTABLE_PATH), "Nov 14 2023, 22:13:20", "the build time is not SOURCE_DATE_EPOCH")
        # Linked, stamped and copied anew, in another second of the clock:
        # any real time that reached the files would differ.
        second = int(time.time())
        os.remove(EXECUTABLE_PATH)
        for stamp_object in STAMP_OBJECTS.split(";"):
            os.remove(stamp_object)
        while int(time.time()) == second:
            time.sleep(0.05)
        build(TARGET, EPOCH)
        self.assertEqual(digests(), first)

if __name__ == "__main__":
    BUILD, TARGET, EXECUTABLE, EXECUTABLE_PATH, STAMP_OBJECTS = (sys.argv.pop(1) for _ in range(5))
    while len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PACKAGES.append(sys.argv.pop(1))
    main()
