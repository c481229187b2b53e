# SPDX-License-Identifier: MIT

"""Two checkouts of one commit give the same released files byte for byte:
the source tree is copied into two folders of different names, with file
times an hour apart, each made a repository with the same commit, and
`make package` (the Debian package) or `make windows` (the zip and the
installer) is run in each as the README tells users to, with the commit's
time as the build time. The copies hold what the working tree holds, so
that uncommitted changes are tested too; they are removed afterwards.

Arguments: the source folder, the make target, the build folder's name in
a checkout, the executable's path in it, and the packages' file names
(globs) there."""

import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from drive.support import main

SOURCE, TARGET, BUILD, EXECUTABLE = "", "", "", ""
PACKAGES = []
# 2023-11-14 22:13:20 UTC: any time other than now.
EPOCH = 1700000000


def checkout(source, folder, mtime):
    """What the working tree of source holds, in folder, as one commit made
    at EPOCH, every file with the time mtime."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout
    for name in sorted(set(listed.decode().split("\0")) - {""}):
        origin, copy = os.path.join(source, name), os.path.join(folder, name)
        if os.path.isfile(origin):
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy2(origin, copy)
    env = dict(os.environ, GIT_AUTHOR_DATE="@%d +0000" % EPOCH, GIT_COMMITTER_DATE="@%d +0000" % EPOCH,
               GIT_AUTHOR_NAME="test", GIT_AUTHOR_EMAIL="test@example.org", GIT_COMMITTER_NAME="test",
               GIT_COMMITTER_EMAIL="test@example.org")
    for command in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "the commit"]):
        subprocess.run(["git", "-C", folder] + command, env=env, check=True, capture_output=True)
    for root, folders, files in os.walk(folder):
        folders[:] = [f for f in folders if f != ".git"]
        for name in files + folders:
            os.utime(os.path.join(root, name), (mtime, mtime), follow_symlinks=False)


def digests(folder):
    found = {}
    for pattern in PACKAGES:
        paths = glob.glob(os.path.join(folder, BUILD, pattern))
        if len(paths) != 1:
            raise AssertionError("%s names %d files in %s" % (pattern, len(paths), os.path.join(folder, BUILD)))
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
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="korvane-reproducible-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def test_two_checkouts_of_one_commit_build_the_same_packages(self):
        now = int(time.time())
        first = os.path.join(self.scratch, "korvane")
        second = os.path.join(self.scratch, "elsewhere", "a-second-checkout")
        # An hour apart, and in the past: a file newer than its build would
        # be built again and again.
        checkout(SOURCE, first, now - 7200)
        checkout(SOURCE, second, now - 3600)
        env = {k: v for k, v in os.environ.items() if k not in ("SOURCE_DATE_EPOCH", "MAKEFLAGS", "MAKELEVEL")}
        builds = [subprocess.Popen(["make", "-C", folder, TARGET], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
                  for folder in (first, second)]
        for folder, build in zip((first, second), builds):
            output, _ = build.communicate(timeout=3000)
            self.assertEqual(build.returncode, 0, "make %s in %s failed:\n%s" % (TARGET, folder, output[-4000:]))
        self.assertEqual(stamp(os.path.join(first, BUILD, EXECUTABLE)), "Nov 14 2023, 22:13:20",
                         "the build time is not the commit's")
        self.assertEqual(digests(first), digests(second))


if __name__ == "__main__":
    SOURCE, TARGET, BUILD, EXECUTABLE = (sys.argv.pop(1) for _ in range(4))
    while len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PACKAGES.append(sys.argv.pop(1))
    main()
