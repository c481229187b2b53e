#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Takes the README's screenshots: the main window after a Compress, the
settings dialog, the log window with lines and the About box, each as a PNG
under docs/, from the program running on a virtual display (Xvfb, openbox)."""

import os
import sys
import time

from drive.desktop import Desktop, Program
from drive.support import BTN_COMPRESS, DIALOGS, MENU_HELP, MENU_CONFIGURATION, MENU_VIEW


def shoot(desktop, window, path):
    desktop.run("import", "-window", str(window), "-frame", path, check=True)
    print("wrote", path)


def main(executable, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    desktop = Desktop()
    program = None
    try:
        program = Program(desktop, executable)
        program.click(*BTN_COMPRESS)
        time.sleep(0.3)  # for the repaint, which nothing outside the program can see
        shoot(desktop, program.main, os.path.join(out_dir, "main-window.png"))

        dialog = program.menu(MENU_CONFIGURATION, "Settings")
        shoot(desktop, dialog, os.path.join(out_dir, "settings.png"))
        desktop.click(dialog, *next(close for _, title, close in DIALOGS if title == "Settings"))

        log = program.menu(MENU_VIEW, "Korvane Log")
        time.sleep(1.0)  # two ticks of the log window, which show its lines
        shoot(desktop, log, os.path.join(out_dir, "log-window.png"))

        about = program.menu(MENU_HELP, "About")
        shoot(desktop, about, os.path.join(out_dir, "about.png"))
        desktop.keys("Return")
    finally:
        if program:
            program.kill()
        desktop.stop()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: screenshots.py KORVANE_EXECUTABLE OUTPUT_FOLDER")
    main(sys.argv[1], sys.argv[2])
