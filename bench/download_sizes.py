#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""The sizes of what a Windows user downloads, the portable zip and the
installer in the Windows build folder given, the zip's against its aim."""

import glob
import os
import sys

ZIP_AIM = 20 * 1000 * 1000


def main(build):
    print("what a Windows user downloads:")
    for pattern in ("*-win64.zip", "*-setup.exe"):
        for path in sorted(glob.glob(os.path.join(build, pattern))):
            size = os.path.getsize(path)
            aim = ""
            if path.endswith(".zip"):
                aim = " (aim < %.0f MB)%s" % (ZIP_AIM / 1e6, "" if size < ZIP_AIM else " MISSED")
            print("  %-28s %6.2f MB%s" % (os.path.basename(path), size / 1e6, aim))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: download_sizes.py WINDOWS_BUILD_DIR")
    main(sys.argv[1])
