# SPDX-License-Identifier: MIT

"""End-to-end tests: the real korvane executable on a real X server with a
real window manager, driven with real mouse and keyboard input."""

import os
import random
import re
import shutil
import stat
import sys
import tempfile
import time
import struct
import unittest
import zlib

from drive.desktop import SCREEN, Desktop, InstalledCopy, Program
from drive.support import (BTN_COMPRESS, BTN_UNCOMPRESS, DIALOGS, ED_COMPRESSED, ED_HEX, ED_TEXT, ED_UNCOMPRESSED,
                     MENU_CONFIGURATION, MENU_HELP, MENU_VIEW, main, wait_for)

EXECUTABLE = os.environ.get("KORVANE_EXE", "")
ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "icons", "hicolor")

EIGHT_KEYS = ["AppWidth", "AppHeight", "AppPositionX", "AppPositionY", "Maximized", "AlwaysOnTop",
              "LogToFile", "MaxUiLogLines"]


def peak_memory(pid):
    """The process's peak resident memory so far, in bytes."""
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) << 10 for line in status if line.startswith("VmHWM:"))


def png_argb(path):
    """The pixels of an 8-bit RGBA PNG without interlace (as rsvg-convert
    writes them), as ARGB numbers, row by row."""
    with open(path, "rb") as file:
        data = file.read()
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, colour, interlace) == (8, 6, 0), path
    raw, stride, rows, previous = zlib.decompress(chunks[b"IDAT"]), 4 * width, [], bytearray(4 * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a, b, c = line[x - 4] if x >= 4 else 0, previous[x], previous[x - 4] if x >= 4 else 0
            p = a + b - c
            nearest = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c
            line[x] = (line[x] + (0, a, b, (a + b) // 2, nearest)[kind]) & 0xFF
        rows.append(line)
        previous = line
    return [(row[x + 3] << 24) | (row[x] << 16) | (row[x + 1] << 8) | row[x + 2]
            for row in rows for x in range(0, stride, 4)]


def same_pixel(one, other):
    """Whether two ARGB pixels look the same: equal coverage, and colours
    that differ by at most one step once weighed by it (Qt keeps its images
    premultiplied, which rounds the colour of a faint pixel)."""
    alpha = one >> 24
    if alpha != other >> 24:
        return False
    return all(abs(((one >> shift) & 0xFF) * alpha // 255 - ((other >> shift) & 0xFF) * alpha // 255) <= 1
               for shift in (16, 8, 0))


def ini_values(text):
    return dict(re.findall(r"^(\w+)=(.*)$", text, re.M))


def subtree(tree, name, roles=None):
    """The nodes below the first node called name (and of one of roles) in a
    tree from atspi_tree.py."""
    top = next(i for i, node in enumerate(tree) if node["name"] == name and (roles is None or node["role"] in roles))
    nodes = []
    for node in tree[top + 1:]:
        if node["depth"] <= tree[top]["depth"]:
            break
        nodes.append(node)
    return nodes


class EndToEnd(unittest.TestCase):
    desktop = None

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def start(self, ini=None, path_dir=None, installed=None, scale=1):
        program = Program(self.desktop, EXECUTABLE, ini, path_dir, installed, scale)
        self.addCleanup(program.kill)
        return program

    def fake_browser(self):
        """A folder with an xdg-open of its own, which writes the addresses
        it is given into the file named second."""
        handler_dir = tempfile.mkdtemp(prefix="korvane-url-")
        self.addCleanup(shutil.rmtree, handler_dir, True)
        opened = os.path.join(handler_dir, "opened")
        handler = os.path.join(handler_dir, "xdg-open")
        with open(handler, "w") as file:
            file.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % opened)
        os.chmod(handler, os.stat(handler).st_mode | stat.S_IXUSR)
        return handler_dir, opened

    def assertClosesWithZero(self, program):
        code, seconds = program.close()
        self.assertEqual(code, 0)
        self.assertLess(seconds, 1.0, "the program took too long to end")

    def assertNear(self, actual, expected, tolerance, what):
        self.assertTrue(all(abs(a - e) <= tolerance for a, e in zip(actual, expected)),
                        "%s: %s, expected about %s" % (what, actual, expected))

    def test_first_start_opens_at_30_30_and_close_writes_the_eight_keys(self):
        program = self.start()
        frame = self.desktop.frame(program.main)
        self.assertEqual(frame[:2], (30, 30))
        self.assertFalse(program.maximised())
        self.assertNotIn("_NET_WM_STATE_ABOVE", self.desktop.states(program.main))
        self.assertClosesWithZero(program)
        values = ini_values(program.read(program.ini))
        self.assertEqual(list(values), EIGHT_KEYS)
        self.assertEqual((int(values["AppPositionX"]), int(values["AppPositionY"]),
                          int(values["AppWidth"]), int(values["AppHeight"])), frame)
        self.assertEqual(values["Maximized"], "0")

    def test_the_window_icon_is_the_packaged_icon_at_each_size(self):
        program = self.start()
        icons = self.desktop.icons(program.main)
        # The sizes that task bars ask for, at scale 1 and 2.
        sizes = [16, 32, 48, 64, 128]
        self.assertEqual(sorted(width for width, _ in icons), sizes)
        for size in sizes:
            expected = png_argb(os.path.join(ICONS, "%dx%d" % (size, size), "apps", "korvane.png"))
            drawn = icons[(size, size)]
            differ = [i for i, (d, e) in enumerate(zip(drawn, expected)) if not same_pixel(d, e)]
            self.assertEqual(differ[:5], [], "the %d x %d icon differs from the packaged one" % (size, size))
        self.assertClosesWithZero(program)

    def test_position_off_the_right_edge_comes_back_against_it(self):
        program = self.start()
        _, _, width, height = self.desktop.frame(program.main)
        program.close()
        program = self.start("[frmMain]\nAppWidth=%d\nAppHeight=%d\nAppPositionX=5000\nAppPositionY=100\n"
                             % (width, height))
        left, top, _, _ = self.desktop.frame(program.main)
        self.assertEqual((left + width, top), (SCREEN[0], 100))

    def test_a_window_flush_with_the_bottom_edge_comes_back_there(self):
        program = self.start()
        _, _, width, height = self.desktop.frame(program.main)
        program.close()
        program = self.start("[frmMain]\nAppWidth=%d\nAppHeight=%d\nAppPositionX=100\nAppPositionY=%d\n"
                             % (width, height, SCREEN[1] - height))
        self.assertEqual(self.desktop.frame(program.main), (100, SCREEN[1] - height, width, height))
        self.assertClosesWithZero(program)
        self.assertEqual(ini_values(program.read(program.ini))["AppPositionY"], str(SCREEN[1] - height))

    def test_maximised_close_keeps_the_start_up_placement(self):
        program = self.start("[frmMain]\nAppWidth=100\nAppPositionX=40\nAppPositionY=60\n")
        self.desktop.run("wmctrl", "-i", "-r", hex(program.main), "-b", "add,maximized_vert,maximized_horz",
                         check=True)
        wait_for(program.maximised, what="maximised state")
        self.assertClosesWithZero(program)
        values = ini_values(program.read(program.ini))
        self.assertEqual([values[k] for k in ("Maximized", "AppWidth", "AppHeight", "AppPositionX", "AppPositionY")],
                         ["1", "250", "300", "40", "60"])

        program = self.start(program.read(program.ini))
        wait_for(program.maximised, what="maximised at start")
        wait_for(lambda: self.desktop.frame(program.main) == (0, 0) + SCREEN, what="a window filling the screen")

    def test_edges_cannot_be_dragged_but_the_window_manager_maximises(self):
        program = self.start()
        before = self.desktop.client(program.main)
        left, top, width, height = self.desktop.frame(program.main)
        edge = (left + width - 1, top + height // 2)
        self.desktop.run("xdotool", "mousemove", "--sync", str(edge[0]), str(edge[1]), "mousedown", "1", check=True)
        self.desktop.run("xdotool", "mousemove", "--sync", str(edge[0] + 120), str(edge[1] + 40), check=True)
        self.desktop.run("xdotool", "mouseup", "1", check=True)
        # Whatever the window manager did meanwhile, the size comes back.
        wait_for(lambda: self.desktop.client(program.main)[2:] == before[2:], what="the designed size")
        program.settled(program.main)
        self.assertEqual(self.desktop.client(program.main)[2:], before[2:])

        self.desktop.run("wmctrl", "-i", "-r", hex(program.main), "-b", "add,maximized_vert,maximized_horz",
                         check=True)
        wait_for(lambda: self.desktop.frame(program.main) == (0, 0) + SCREEN, what="maximised frame")

    def test_a_dragged_corner_springs_back_to_the_place_it_had(self):
        program = self.start()
        before = self.desktop.frame(program.main)
        for corner, (dx, dy) in (("bottom right", (100, 50)), ("top left", (-20, -15))):
            left, top, width, height = self.desktop.frame(program.main)
            x, y = (left + width - 1, top + height - 1) if dx > 0 else (left, top)
            self.desktop.run("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1", check=True)
            for step in range(1, 6):
                self.desktop.run("xdotool", "mousemove", "--sync", str(x + dx * step // 5), str(y + dy * step // 5),
                                 check=True)
                time.sleep(0.05)
            self.desktop.run("xdotool", "mouseup", "1", check=True)
            wait_for(lambda: self.desktop.frame(program.main) == before, what="the frame back after " + corner)
        self.assertEqual(program.settled(program.main), before, "the frame moved afterwards")
        self.assertClosesWithZero(program)
        values = ini_values(program.read(program.ini))
        self.assertEqual((int(values["AppPositionX"]), int(values["AppPositionY"])), before[:2])

    def test_dialogs_and_boxes_offer_no_resize_or_maximise_and_come_back_from_minimise(self):
        program = self.start()

        def open_box():
            program.click(*ED_HEX)
            self.desktop.keys("ctrl+a")
            self.desktop.type("0x1F")
            program.click(*BTN_UNCOMPRESS)
            box = self.desktop.window("korvane")
            program.settled(box)
            return box

        def close_box(_):
            self.desktop.keys("Return")

        # Each with what opens it, its title and what closes it.
        fixed = [(lambda entry=entry, title=title: program.menu(entry, title), title,
                  lambda dialog, close=close: self.desktop.click(dialog, *close))
                 for entry, title, close in DIALOGS] + [(open_box, "korvane", close_box)]
        for show, title, close in fixed:
            dialog = show()
            actions = self.desktop.run("xprop", "-id", str(dialog), "_NET_WM_ALLOWED_ACTIONS")
            for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
                self.assertNotIn("_NET_WM_ACTION_" + action, actions, title)
            # The dialog's own hints ask for no resize, minimise or maximise
            # (Motif functions 0x2, 0x8 and 0x10, which IceWM goes by), and
            # its size hints for one size; openbox offers minimise all the same.
            hints = self.desktop.run("xprop", "-id", str(dialog), "_MOTIF_WM_HINTS")
            functions = int(re.search(r"=\s*\S+,\s*(0x[0-9a-f]+|\d+)", hints).group(1), 0)
            self.assertEqual(functions & 0x1a, 0, title + ": " + hints)
            sizes = self.desktop.run("xprop", "-id", str(dialog), "WM_NORMAL_HINTS")
            smallest = re.search(r"minimum size: (\d+) by (\d+)", sizes)
            largest = re.search(r"maximum size: (\d+) by (\d+)", sizes)
            self.assertTrue(smallest and largest and smallest.groups() == largest.groups(), title + ": " + sizes)
            # A minimised box comes back, and the main window stays on screen.
            self.desktop.run("xdotool", "windowminimize", str(dialog), check=True)
            wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in self.desktop.states(dialog) and self.desktop.windows(title),
                     what=title + " back from minimise")
            wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in self.desktop.states(program.main),
                     what="the main window on screen after " + title + " was minimised")
            # Nor does it stay full-screen, which IceWM offers every window.
            self.desktop.run("wmctrl", "-i", "-r", hex(dialog), "-b", "add,fullscreen", check=True)
            wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.desktop.states(dialog),
                     what=title + " back from full screen")
            program.settled(dialog)
            close(dialog)
            wait_for(lambda: dialog not in self.desktop.windows(title), what=title + " to close")
        self.assertClosesWithZero(program)

    def test_every_window_fits_the_screen_at_scale_factor_2(self):
        program = self.start(scale=2)
        inside = lambda frame, slack=0: (frame[0] >= -slack and frame[1] >= -slack
                                         and frame[0] + frame[2] <= SCREEN[0] + slack
                                         and frame[1] + frame[3] <= SCREEN[1] + slack)
        # The log window is made smaller to fit (a 1-pixel border at scale 2
        # may round either way).
        log = program.menu(MENU_VIEW, "Korvane Log")
        self.assertTrue(inside(self.desktop.frame(log), slack=2), self.desktop.frame(log))
        self.desktop.run("wmctrl", "-i", "-c", hex(log), check=True)
        # The fixed dialogs fit here as they are, title bars included.
        for entry, title, close in DIALOGS:
            dialog = program.menu(entry, title)
            self.assertTrue(inside(self.desktop.frame(dialog)), "%s: %s" % (title, self.desktop.frame(dialog)))
            self.desktop.click(dialog, close[0] * 2, close[1] * 2)
            wait_for(lambda: not self.desktop.windows(title), what=title + " to close")
        # The main window, wider than the screen, shows its top-left corner.
        left, top, _, _ = self.desktop.frame(program.main)
        self.assertTrue(0 <= left <= 2 and top >= 0, self.desktop.frame(program.main))
        self.assertClosesWithZero(program)

    def test_at_fractional_scales_the_window_comes_back_to_the_same_device_pixel(self):
        for scale in (1.5, 1.75):
            program = self.start("[frmMain]\nAppPositionX=30\nAppPositionY=30\n", scale=scale)
            self.assertClosesWithZero(program)
            first = program.read(program.ini)
            self.assertEqual(ini_values(first)["AppPositionY"], "30", "at scale %s" % scale)
            program = self.start(first, scale=scale)
            self.assertClosesWithZero(program)
            self.assertEqual(program.read(program.ini), first, "opened and closed at scale %s" % scale)

            program = self.start(first, scale=scale)
            self.desktop.run("xdotool", "windowmove", "--sync", str(program.main), "51", "203", check=True)
            left, top, _, _ = program.settled(program.main)
            self.assertClosesWithZero(program)
            program = self.start(program.read(program.ini), scale=scale)
            self.assertEqual(self.desktop.frame(program.main)[:2], (left, top), "at scale %s" % scale)
            self.assertClosesWithZero(program)

    def test_every_start_without_an_ini_selects_the_text_so_typing_replaces_it(self):
        for _ in range(2):
            program = self.start()
            self.desktop.type("x")
            self.assertEqual(program.edit_text(*ED_TEXT), "x")
            self.assertClosesWithZero(program)

    def test_alt_with_a_letter_types_nothing_and_alt_alone_reaches_the_menu(self):
        program = self.start()
        program.click(*ED_TEXT)
        self.desktop.keys("End", "alt+c", "alt+f", "alt+1")
        self.assertEqual(program.edit_text(*ED_TEXT), "abcdef")
        program.click(*ED_TEXT)
        self.desktop.keys("alt", "Right", "Down", "Return")   # View > Log
        self.desktop.window("Korvane Log")
        self.assertClosesWithZero(program)

    def test_stay_on_top_from_the_settings_dialog_applies_in_place(self):
        program = self.start("[Logging]\nLogToFile=1\n")
        for on_top in (True, False):
            dialog = program.menu(MENU_CONFIGURATION, "Settings")
            self.desktop.click(dialog, 30, 12)     # the "General" tab
            self.desktop.click(dialog, 10, 36)     # "Window always on top"
            self.desktop.click(dialog, 214, 232)   # "Apply"
            wait_for(lambda: not self.desktop.windows("Settings"), what="the dialog to close")
            wait_for(lambda: ("_NET_WM_STATE_ABOVE" in self.desktop.states(program.main)) == on_top,
                     what="above state %s" % on_top)
        self.assertEqual(program.read(program.log).count("Application started"), 1)

    def test_minimise_and_restore_write_no_start_line(self):
        program = self.start("[Logging]\nLogToFile=1\n")
        self.desktop.run("xdotool", "windowminimize", "--sync", str(program.main), check=True)
        self.desktop.run("wmctrl", "-i", "-a", hex(program.main), check=True)
        wait_for(lambda: program.main in self.desktop.windows("frmMain"), what="restored window")
        # A line written on the restore would be in the log by the time the
        # program has answered a later input: Ctrl+C copies.
        program.edit_text(*ED_TEXT)
        self.assertEqual(program.read(program.log).count("Application started"), 1)

    def test_a_window_left_partly_off_the_screen_stays_there_when_restored(self):
        for manager in (("openbox",), ("icewm",), ("xfwm4", "--compositor=off")):
            desktop = Desktop(manager=manager)
            try:
                program = Program(desktop, EXECUTABLE)
                self.addCleanup(program.kill)
                desktop.run("xdotool", "windowmove", "--sync", str(program.main), "-120", "100", check=True)
                left, top, _, _ = program.settled(program.main)
                self.assertLess(left, 0, manager[0])
                desktop.run("xdotool", "windowminimize", "--sync", str(program.main), check=True)
                desktop.run("wmctrl", "-i", "-a", hex(program.main), check=True)
                wait_for(lambda: program.main in desktop.windows("frmMain"), what="restored window on " + manager[0])
                self.assertEqual(program.settled(program.main)[:2], (left, top), manager[0])
                self.assertEqual(program.close()[0], 0)
            finally:
                desktop.stop()

    def test_compress_and_paste_back(self):
        program = self.start()
        program.click(*ED_TEXT)
        self.desktop.keys("ctrl+a")
        self.desktop.type("Hello, Korvane")
        program.click(*BTN_COMPRESS)
        listing = program.edit_text(*ED_COMPRESSED)
        self.assertRegex(listing, r"^78, 9C, ([0-9A-F]{2}, )+$")

        program.click(*ED_HEX)
        self.desktop.keys("ctrl+a", "ctrl+v")
        program.click(*BTN_UNCOMPRESS)
        self.assertEqual(program.edit_text(*ED_UNCOMPRESSED), "Hello, Korvane")

    def test_each_failure_shows_a_box_captioned_with_the_title(self):
        program = self.start()
        cases = [(ED_HEX, "0x1F", BTN_UNCOMPRESS), (ED_HEX, "zz", BTN_UNCOMPRESS)]
        for edit, text, button in cases:
            program.click(*edit)
            self.desktop.keys("ctrl+a")
            self.desktop.type(text)
            program.click(*button)
            box = self.desktop.window("korvane")
            self.desktop.keys("Return")
            wait_for(lambda: box not in self.desktop.windows("korvane"), what="the box to close")
        # Text that does not compress into 1024 bytes, pasted as a user would.
        generator = random.Random(7)
        noise = "".join(chr(33 + generator.randrange(94)) for _ in range(2000))
        self.desktop.set_clipboard(noise)
        program.click(*ED_TEXT)
        self.desktop.keys("ctrl+a", "ctrl+v")
        program.click(*BTN_COMPRESS)
        self.desktop.window("korvane")
        self.desktop.keys("Return")
        self.assertEqual(program.edit_text(*ED_TEXT), noise)

    def test_a_middle_button_paste_is_inserted_once(self):
        program = self.start()
        program.click(*ED_TEXT)
        self.desktop.keys("ctrl+a", "Delete")
        self.desktop.set_clipboard("from the selection", selection="primary")
        program.click(*ED_TEXT)
        self.desktop.click(program.main, *program.at(*ED_TEXT), button=2)
        self.assertEqual(program.edit_text(*ED_TEXT), "from the selection")

    def test_a_paste_past_the_bound_is_cut_with_a_box(self):
        # 1,050,576 characters: no text longer than that could compress into the 1024-byte buffer.
        bound = 1050576
        program = self.start()
        # 64 MiB offered by another client: the program asks it for no more
        # than the bound needs. Read whole, as Qt would, the bytes and their
        # UTF-16 text alone would take three times as much.
        offered = 64 << 20
        self.desktop.set_clipboard("7" * offered)
        before = peak_memory(program.process.pid)
        program.click(*ED_TEXT)
        self.desktop.keys("ctrl+a", "ctrl+v")
        box = self.desktop.window("korvane", timeout=30)
        self.desktop.keys("Return")
        wait_for(lambda: box not in self.desktop.windows("korvane"), what="the box to close")
        grown = peak_memory(program.process.pid) - before
        self.assertLess(grown, 2 * offered, "the paste took %d MiB: more than the bound was read" % (grown >> 20))
        # xclip waits for ever to give the rest of a transfer cut short.
        self.desktop.stop_clipboard()

        # Copying a million characters takes the edit a moment; until then the
        # clipboard still serves what was pasted.
        program.click(*ED_TEXT)
        self.desktop.keys("ctrl+a", "ctrl+c")
        wait_for(lambda: self.desktop.clipboard() == "7" * bound, timeout=10, what="the edit to hold the bound")
        self.assertClosesWithZero(program)

    def test_log_window_shows_the_start_line_and_copies_to_the_clipboard(self):
        program = self.start()
        log = program.menu(MENU_VIEW, "Korvane Log")
        started = time.monotonic()
        frame = self.desktop.frame(log)
        self.assertNear((frame[0] + frame[2] / 2, frame[1] + frame[3] / 2), (SCREEN[0] / 2, SCREEN[1] / 2), 16,
                        "first opening centred")
        # Within a second of the command the line is in the view: what is
        # checked here is the time, so the test waits for it.
        time.sleep(max(0.0, started + 1.0 - time.monotonic()))
        self.desktop.click(log, 300, 100)
        self.desktop.keys("ctrl+a")
        self.desktop.click(log, 300, 100, button=3)     # the view's own menu
        self.assertRegex(self.desktop.copied(("Down", "Return")),  # "&Copy"
                         r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Application started\n$")

        # Moved by the window manager, closed, and opened again where it was left.
        self.desktop.run("xdotool", "windowmove", "--sync", str(log), "100", "120", check=True)
        moved = program.settled(log)
        self.desktop.run("wmctrl", "-i", "-c", hex(log), check=True)
        wait_for(lambda: not self.desktop.windows("Korvane Log"), what="the log window to close")
        log = program.menu(MENU_VIEW, "Korvane Log")
        self.assertNear(self.desktop.frame(log), moved, 2, "reopened where it was left")

    def test_dialogs_open_centred_then_where_they_were_left(self):
        program = self.start()
        for entry, title, close in DIALOGS:
            dialog = program.menu(entry, title)
            frame = self.desktop.frame(dialog)
            self.assertNear((frame[0] + frame[2] / 2, frame[1] + frame[3] / 2), (SCREEN[0] / 2, SCREEN[1] / 2),
                            2, title + " centred")
            self.desktop.run("xdotool", "windowmove", "--sync", str(dialog), "60", "80", check=True)
            moved = program.settled(dialog)
            self.desktop.click(dialog, *close)
            wait_for(lambda: not self.desktop.windows(title), what=title + " to close")
            dialog = program.menu(entry, title)
            self.assertNear(self.desktop.frame(dialog), moved, 2, title + " where it was left")
            self.desktop.click(dialog, *close)
            wait_for(lambda: not self.desktop.windows(title), what=title + " to close")

    def test_closing_the_main_window_ends_the_program_whatever_the_log_window_does(self):
        for state in ("never opened", "visible", "minimised", "closed again"):
            program = self.start()
            if state != "never opened":
                log = program.menu(MENU_VIEW, "Korvane Log")
                if state == "minimised":
                    self.desktop.run("xdotool", "windowminimize", "--sync", str(log), check=True)
                elif state == "closed again":
                    self.desktop.run("wmctrl", "-i", "-c", hex(log), check=True)
                    wait_for(lambda: not self.desktop.windows("Korvane Log"), what="the log window to close")
            with self.subTest(log_window=state):
                self.assertClosesWithZero(program)
                self.assertEqual(list(ini_values(program.read(program.ini))), EIGHT_KEYS)

    def test_boxes_dialogs_and_the_log_window_stay_above_a_main_window_on_top(self):
        program = self.start("[frmMain]\nAlwaysOnTop=1\n")
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.states(program.main), what="stay-on-top")

        def assertAboveMain(window, what):
            stack = wait_for(lambda: (lambda s: s if window in s else None)(self.desktop.stacking()),
                             what=what + " in the stacking list")
            self.assertGreater(stack.index(window), stack.index(program.main), what + " is below the main window")

        program.click(*ED_HEX)
        self.desktop.keys("ctrl+a")
        self.desktop.type("ABC")
        program.click(*BTN_UNCOMPRESS)
        assertAboveMain(self.desktop.window("korvane"), "the uneven! box")
        self.desktop.keys("Return")
        wait_for(lambda: not self.desktop.windows("korvane"), what="the box to close")
        for entry, title, close in DIALOGS:
            dialog = program.menu(entry, title)
            assertAboveMain(dialog, title)
            frame = self.desktop.frame(dialog)
            self.assertNear((frame[0] + frame[2] / 2, frame[1] + frame[3] / 2), (SCREEN[0] / 2, SCREEN[1] / 2),
                            16, title + " still centred")
            self.desktop.click(dialog, *close)
            wait_for(lambda: not self.desktop.windows(title), what=title + " to close")
        assertAboveMain(program.menu(MENU_VIEW, "Korvane Log"), "the log window")

    def test_the_whole_frame_opens_on_the_screen(self):
        places = {
            "far right": "AppPositionX=5000\nAppPositionY=100\n",
            "far down": "AppPositionX=100\nAppPositionY=5000\n",
            "negative": "AppPositionX=-300\nAppPositionY=-200\n",
            "screen-plus-20 sizes": "AppWidth=%d\nAppHeight=%d\nAppPositionX=0\nAppPositionY=0\n"
                                    % (SCREEN[0] + 20, SCREEN[1] + 20),
            "screen-plus-20 sizes far away": "AppWidth=%d\nAppHeight=%d\nAppPositionX=900\nAppPositionY=700\n"
                                             % (SCREEN[0] + 20, SCREEN[1] + 20),
        }
        for name, keys in places.items():
            program = self.start("[frmMain]\n" + keys)

            def inside():
                left, top, width, height = self.desktop.frame(program.main)
                return left >= 0 and top >= 0 and left + width <= SCREEN[0] and top + height <= SCREEN[1]
            with self.subTest(place=name):
                try:
                    wait_for(inside, timeout=3, what="the frame inside the screen")
                except AssertionError:
                    self.fail("%s: frame %s on a %s screen" % (name, self.desktop.frame(program.main), SCREEN))
            program.close()

    def test_an_installed_copy_keeps_its_options_in_the_users_folders(self):
        installed = InstalledCopy(EXECUTABLE)
        self.addCleanup(installed.remove)
        program = self.start(installed=installed)
        dialog = program.menu(MENU_CONFIGURATION, "Settings")
        self.desktop.click(dialog, 80, 12)     # the "Logging" tab
        self.desktop.click(dialog, 12, 36)     # "Log to file"
        self.desktop.click(dialog, 214, 232)   # "Apply"
        wait_for(lambda: not self.desktop.windows("Settings"), what="the dialog to close")
        self.assertClosesWithZero(program)
        self.assertEqual(os.listdir(os.path.dirname(installed.exe)), ["korvane"])
        self.assertEqual(ini_values(program.read(installed.ini))["LogToFile"], "1")

        program = self.start(installed=installed)
        wait_for(lambda: os.path.exists(installed.log), what="the log in the user's state folder")
        self.assertClosesWithZero(program)
        self.assertIn("Application started", program.read(installed.log))

    def test_screen_readers_see_named_fields_a_link_and_a_log_window(self):
        self.desktop.start_accessibility()
        program = self.start()
        program.menu(MENU_VIEW, "Korvane Log")
        program.menu(MENU_HELP, "About")
        tree = wait_for(lambda: (lambda t: t if any(n["name"] == "About" for n in t) else None)(
            self.desktop.accessibility_tree("korvane")), what="the About box in the tree")
        texts = [(n["name"], n["description"]) for n in subtree(tree, "frmMain") if n["role"] == "text"]
        self.assertEqual([name for name, _ in texts], ["Input text", "Hex zip", "Hex zip", "Out text"])
        self.assertNotEqual(texts[1][1], texts[2][1], "the two listings are not told apart")
        links = [n for n in tree if n["role"] == "link"]
        self.assertEqual(len(links), 1, "no link in the About box")
        self.assertTrue(links[0]["name"].startswith("https://") and links[0]["focusable"])
        log = [n for n in tree if n["name"] == "Korvane Log"]
        self.assertEqual(len(log), 1)
        self.assertIn(log[0]["role"], ("frame", "window"))
        self.assertIn("Log lines", [n["name"] for n in subtree(tree, "Korvane Log")])
        about = subtree(tree, "About", ("dialog", "frame", "window"))
        self.assertIn("Korvane picture", [n["name"] for n in about])
        self.assertEqual([n for n in about if n["role"] in ("image", "text", "combo box") and not n["name"]], [],
                         "a control without a name")
        # The box's text is read once, whole and in order, from its
        # description; Orca reads a label that labels nothing on its own.
        dialog = next(n for n in tree if n["name"] == "About" and n["role"] in ("dialog", "frame", "window"))
        self.assertTrue(dialog["description"].startswith("korvane\nVersion "), dialog["description"])
        self.assertIn("\nVisit https://", dialog["description"])
        self.assertEqual([n["name"] for n in about if n["role"] == "label" and n["label_for"] != ["About"]], [],
                         "labels that a screen reader reads again on their own")
        self.desktop.keys("Return")

        dialog = program.menu(MENU_CONFIGURATION, "Settings")
        tree = self.desktop.accessibility_tree("korvane")
        lists = [n for n in tree if n["role"] == "combo box"]
        self.assertEqual([n["labelled_by"] for n in lists], [["Visible (buffered) log lines in log window:"]])
        # Each choice once, in the list that the drop-down holds.
        below = subtree(tree, lists[0]["name"], ("combo box",))
        self.assertEqual([(n["depth"] - lists[0]["depth"], n["role"]) for n in below],
                         [(1, "list")] + [(2, "list item")] * 7)
        self.desktop.click(dialog, 296, 232)

    def test_screen_readers_read_each_edit_whole_and_ask_at_its_end(self):
        self.desktop.start_accessibility()
        program = self.start()
        program.click(*ED_TEXT)
        self.desktop.keys("ctrl+a")
        self.desktop.type("hello world")
        program.click(*BTN_COMPRESS)
        listing = program.edit_text(*ED_COMPRESSED)
        program.click(*ED_HEX)
        self.desktop.keys("ctrl+a", "ctrl+v")
        program.click(*BTN_UNCOMPRESS)
        self.assertEqual(program.edit_text(*ED_UNCOMPRESSED), "hello world")

        fields = self.desktop.accessible_texts("korvane")
        self.assertEqual([(f["name"], f["text"]) for f in fields],
                         [("Input text", "hello world"), ("Hex zip", listing), ("Hex zip", listing),
                          ("Out text", "hello world")])
        for field in fields:
            count = field["count"]
            self.assertEqual(field["word_at_end"], ["", count, count], field["name"])
            self.assertLess(field["seconds"], 1.0, field["name"])
            self.assertEqual(field["run"], [0, count], "%s: its last character is left out" % field["name"])

    def test_screen_readers_hear_the_caret_move_and_the_typing(self):
        self.desktop.start_accessibility()
        program = self.start()
        program.click(*ED_TEXT)
        seen = self.desktop.watch_edits("korvane", 10)
        self.desktop.keys("Home", "Right")
        self.desktop.type("x")
        field = {"name": "Input text"}
        self.assertEqual(seen(), [dict(field, caret=0), dict(field, caret=1), dict(field, inserted="x", at=1),
                                  dict(field, caret=2)])

    def test_screen_readers_hear_f10_and_the_arrows_along_the_menu_bar(self):
        self.desktop.start_accessibility()
        program = self.start()
        for enter in ("F10", "alt"):
            seen = self.desktop.watch_menus("korvane", 10)
            self.desktop.keys(enter)
            self.desktop.keys("Right")
            self.assertEqual(seen(), ["File", "View"], enter)
            self.desktop.keys("Escape")
        self.assertClosesWithZero(program)

    def test_screen_readers_hear_a_field_taken_by_tab_once_focus_first(self):
        self.desktop.start_accessibility()
        program = self.start()
        program.click(*BTN_COMPRESS)
        seen = self.desktop.watch_focus("korvane", 10)
        # From the button into the listing, which Tab selects whole.
        self.desktop.keys("Tab")
        self.assertEqual(seen(), [{"focused": "Hex zip"}, {"selected": "Hex zip"}])

    def test_screen_readers_hear_the_capacity_list_change(self):
        self.desktop.start_accessibility()
        program = self.start("[Logging]\nMaxUiLogLines=1000\n")
        program.menu(MENU_CONFIGURATION, "Settings")
        seen = self.desktop.watch_values("korvane", 10)
        self.desktop.keys("Down")
        # Orca speaks a focused list's value change by the list's label and
        # role alone; the focus moving to the choice made is spoken, with its
        # place among the seven choices of the list that holds them.
        self.assertCountEqual(seen(), [{"name": "Visible (buffered) log lines in log window:", "text": "2000"},
                                       {"focused": "2000", "parent": "list", "place": [5, 7], "states": True}])
        self.desktop.keys("Escape")

    def test_about_box_closes_on_enter_and_its_link_opens_the_browser(self):
        handler_dir, opened = self.fake_browser()
        program = self.start(path_dir=handler_dir)

        program.menu(MENU_HELP, "About")
        self.desktop.keys("Return")
        wait_for(lambda: not self.desktop.windows("About"), what="Enter to close the About box")

        about = program.menu(MENU_HELP, "About")
        self.desktop.click(about, 90, 140)   # the address
        wait_for(lambda: os.path.exists(opened), what="the URL handler to run")
        with open(opened) as file:
            self.assertRegex(file.read(), r"^https://\S+\n$")
        self.desktop.keys("Return")
        wait_for(lambda: not self.desktop.windows("About"), what="Enter to close the About box")

    def test_screen_readers_can_follow_the_about_link(self):
        handler_dir, opened = self.fake_browser()
        self.desktop.start_accessibility()
        program = self.start(path_dir=handler_dir)
        program.menu(MENU_HELP, "About")
        actions = self.desktop.press_link("korvane")
        wait_for(lambda: os.path.exists(opened), what="the URL handler to run; the link offers %s" % actions)
        with open(opened) as file:
            self.assertRegex(file.read(), r"^https://\S+\n$")
        self.desktop.keys("Return")


class TwoMonitors(unittest.TestCase):
    """A second monitor right of the primary one."""
    desktop = None

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(monitors=[(0, 0, 1024, 768), (1024, 0, 1024, 768)])

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def test_a_place_on_the_second_monitor_is_kept_and_dialogs_open_there(self):
        program = Program(self.desktop, EXECUTABLE, "[frmMain]\nAppPositionX=1299\nAppPositionY=180\n")
        self.addCleanup(program.kill)
        self.assertEqual(self.desktop.frame(program.main)[:2], (1299, 180))
        for entry, title, close in DIALOGS:
            dialog = program.menu(entry, title)
            left, top, width, height = self.desktop.frame(dialog)
            self.assertTrue(abs(left + width / 2 - 1536) <= 16 and abs(top + height / 2 - 384) <= 16,
                            "%s at %s, not in the middle of the second monitor" % (title, (left, top)))
            self.desktop.click(dialog, *close)
            wait_for(lambda: not self.desktop.windows(title), what=title + " to close")
        self.assertEqual(program.close()[0], 0)
        values = ini_values(program.read(program.ini))
        self.assertEqual((values["AppPositionX"], values["AppPositionY"]), ("1299", "180"))


class OtherWindowManagers(unittest.TestCase):
    """What window managers do differently with a window that starts
    maximised, and with one that stays on top."""

    def test_unmaximised_the_window_is_at_its_stored_place_on_every_manager(self):
        for manager in (("openbox",), ("icewm",), ("xfwm4", "--compositor=off")):
            desktop = Desktop(manager=manager)
            try:
                program = Program(desktop, EXECUTABLE, "[frmMain]\nAppPositionX=100\nAppPositionY=100\nMaximized=1\n")
                self.addCleanup(program.kill)
                wait_for(program.maximised, what="maximised at start on " + manager[0])
                desktop.run("wmctrl", "-i", "-r", hex(program.main), "-b", "remove,maximized_vert,maximized_horz",
                            check=True)
                wait_for(lambda: desktop.frame(program.main)[:2] == (100, 100), timeout=3,
                         what="the stored place after un-maximising on %s, not %s"
                         % (manager[0], desktop.frame(program.main)))
                _, _, width, height = program.settled(program.main)
                self.assertEqual(program.close()[0], 0)
                values = ini_values(program.read(program.ini))
                self.assertEqual([values[k] for k in ("AppPositionX", "AppPositionY", "AppWidth", "AppHeight",
                                                      "Maximized")],
                                 ["100", "100", str(width), str(height), "0"], manager[0])

                program = Program(desktop, EXECUTABLE, "[frmMain]\nAppPositionX=100\nAppPositionY=100\nAlwaysOnTop=1\n")
                self.addCleanup(program.kill)
                self.assertEqual(program.close()[0], 0)
                values = ini_values(program.read(program.ini))
                self.assertEqual((values["AppPositionX"], values["AppPositionY"]), ("100", "100"),
                                 "on top, on " + manager[0])
            finally:
                desktop.stop()


if __name__ == "__main__":
    if len(sys.argv) > 1:
        EXECUTABLE = sys.argv.pop(1)
    if not os.path.exists(EXECUTABLE):
        sys.exit("usage: test_e2e.py KORVANE_EXECUTABLE [unittest options]")
    main()
