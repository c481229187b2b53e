#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Ends the Wine server of the Wine prefix given and takes away its socket
folder in /tmp, once the Windows suites have run in it."""

import os
import sys

from drive.support import end_wine

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: end_wine.py WINEPREFIX")
    end_wine(dict(os.environ, WINEPREFIX=os.path.abspath(sys.argv[1])))
