#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""The Windows program under Wine, as a Windows user meets it: the portable
copy from the zip on a real X server with a window manager, driven with real
input and read back through the X clipboard (which Wine bridges both ways),
the window list and the files; and the installer run silently, its copy run
once and uninstalled. Wine stands in for Windows here; where it does less,
a test says so with a skip and never asks for less than Windows guarantees.
Each class uses a Wine prefix of its own, removed at its end. Arguments:
run-in-wine.sh, the portable folder, the installer, the project's
version."""

import glob
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

from drive.desktop import SCREEN, Desktop, Program
from drive.support import (BTN_COMPRESS, BTN_UNCOMPRESS, DIALOGS, ED_COMPRESSED, ED_HEX, ED_TEXT,
                     ED_UNCOMPRESSED, MENU_CONFIGURATION, MENU_HELP, MENU_VIEW, end_wine, main, wait_for)

RUN_IN_WINE, PORTABLE, INSTALLER, VERSION = sys.argv[1:5]
del sys.argv[1:5]
# What rebuilds the shipped Qt DLLs, in the zip's licences folder as the
# shell and CMake read them.
QT_BUILD_FILES = ("build-qt-windows.sh", "mingw-w64.cmake", "cache-lock.sh", "qt-notices.py")


def ini_values(data):
    return dict(re.findall(r"^(\w+)=(.*?)\r?$", data.decode("utf-8", "replace"), re.M))


class WineCopy(Program):
    """A copy of the zip's folder in the prefix's drive C:, its program
    (renamed to exe) started from Explorer's place: the folder it is in."""

    def __init__(self, suite, folder, exe="korvane.exe", ini=None, installed=None):
        """installed: the path of an installed program to start instead,
        which keeps its files in %APPDATA%."""
        self.desktop, self.scale, self.suite, self.process = suite.desktop, 1, suite, None
        if installed:
            self.folder, self.exe = os.path.dirname(installed), installed
            self.ini = os.path.join(suite.appdata(), "korvane", "korvane.ini")
            return
        self.folder = os.path.join(suite.prefix, "drive_c", folder)
        shutil.copytree(PORTABLE, self.folder)
        self.exe = os.path.join(self.folder, exe)
        if exe != "korvane.exe":
            os.rename(os.path.join(self.folder, "korvane.exe"), self.exe)
        stem = os.path.splitext(exe)[0]
        self.ini, self.log = (os.path.join(self.folder, stem + ext) for ext in (".ini", ".log"))
        if ini is not None:
            with open(self.ini, "wb") as file:
                file.write(ini if isinstance(ini, bytes) else ini.replace("\n", "\r\n").encode())

    def start(self):
        known = set(self.desktop.windows("frmMain"))
        self.process = subprocess.Popen([RUN_IN_WINE, self.exe], env=self.suite.env, cwd=self.folder,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = wait_for(lambda: (set(self.desktop.windows("frmMain")) - known or {None}).pop(), 60,
                             "the main window")
        wait_for(lambda: "_NET_FRAME_EXTENTS" in self.desktop.run("xprop", "-id", str(self.main),
                                                                    "_NET_FRAME_EXTENTS"), what="frame")
        self.settled(self.main, timeout=10)
        return self

    def close(self, timeout=30):
        code, seconds = super().close(timeout)
        # Wine's server ends once the program's files are all closed.
        self.suite.wine_idle()
        return code, seconds

    def read_bytes(self, path=None):
        with open(path or self.ini, "rb") as file:
            return file.read()

    def box(self, title):
        """The message box that is up, captioned title: its text, copied
        with Ctrl+C as Windows' boxes copy it; Enter closes it."""
        box = self.desktop.window(title, timeout=20)
        copied = self.desktop.copied(("ctrl+c",))
        self.desktop.keys("Return")
        wait_for(lambda: box not in self.desktop.windows(title), 20, "the box to close")
        return copied

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class WineSuite(unittest.TestCase):
    """One Wine prefix and one desktop for a class's tests. stock: the
    prefix as wineboot makes it, without the copy of Wine's fonts that the
    runner gives the build's prefix."""
    stock = False

    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="korvane-wine-")
        cls.desktop = Desktop()
        cls.env = dict(cls.desktop.env, WINEPREFIX=cls.prefix, LC_ALL="C.UTF-8")
        if cls.stock:
            cls.env["KORVANE_WINE_STOCK"] = "1"

    @classmethod
    def tearDownClass(cls):
        # The prefix's Wine server goes with the class, before the prefix.
        end_wine(cls.env)
        shutil.rmtree(cls.prefix, True)
        cls.desktop.stop()

    def wine(self, *command, timeout=120):
        return subprocess.run([RUN_IN_WINE] + list(command), env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def wine_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def copy(self, folder="Korvane", exe="korvane.exe", ini=None):
        copy = WineCopy(self, folder, exe, ini)
        self.addCleanup(shutil.rmtree, copy.folder, True)
        self.addCleanup(copy.kill)
        return copy

    def start(self, folder="Korvane", exe="korvane.exe", ini=None):
        return self.copy(folder, exe, ini).start()

    def type_text(self, program, edit, text):
        """Puts text into an edit as a paste from another program: xdotool
        cannot type every script into Wine. Right after a box closes, Wine
        may hand the first keys to the window that had the box, so the paste
        is read back and sent again until it has landed."""
        for _ in range(3):
            self.desktop.set_clipboard(text)
            program.click(*edit)
            self.desktop.keys("ctrl+a", "ctrl+v")
            if program.edit_text(*edit) == text:
                return
        self.fail("the paste did not land in the edit")

    def move(self, program, place):
        """Moves the main window as the window manager would; gives its frame
        once it has settled at the new place."""
        before = self.desktop.frame(program.main)
        self.desktop.run("xdotool", "windowmove", str(program.main), *map(str, place), check=True)
        return wait_for(lambda: (lambda f: f if f != before else None)(program.settled(program.main)), 10,
                        "the window to move")

    def appdata(self):
        return glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Roaming"))[0]

    def assertCompressesAndBack(self, program, text):
        self.type_text(program, ED_TEXT, text)
        program.click(*BTN_COMPRESS)
        listing = program.edit_text(*ED_COMPRESSED)
        self.assertEqual(listing, "".join("%02X, " % byte for byte in zlib.compress(text.encode())))
        self.type_text(program, ED_HEX, listing)
        program.click(*BTN_UNCOMPRESS)
        self.assertEqual(program.edit_text(*ED_UNCOMPRESSED), text)


class Portable(WineSuite):
    def test_a_non_latin_text_compresses_and_comes_back(self):
        program = self.start()
        self.assertCompressesAndBack(program, "\u041f\u0440\u0438\u0432\u0435\u0442, \u4e16\u754c \u00e9\u00df")
        self.assertEqual(program.close()[0], 0)

    def test_each_failure_shows_a_box_captioned_with_the_title(self):
        program = self.start(folder="Demo \u041f\u0430\u043f\u043a\u0430 \u00e9t\u00e9", exe="DemoTool.exe",
                             ini="[Logging]\nLogToFile=1\n")
        generator = random.Random(7)
        noise = "".join(chr(33 + generator.randrange(94)) for _ in range(2000))
        for edit, text, button, message in ((ED_HEX, "0x1F", BTN_UNCOMPRESS, "uneven!"),
                                            (ED_HEX, "zz", BTN_UNCOMPRESS, "Error uncompressing!"),
                                            (ED_TEXT, noise, BTN_COMPRESS, "Error compressing")):
            self.type_text(program, edit, text)
            program.click(*button)
            # The title follows the executable's name, whatever its folder.
            copied = program.box("Demotool").replace("\r\n", "\n")
            self.assertIn("\nDemotool\n", copied)
            self.assertIn("\n%s\n" % message, copied)
        self.assertEqual(program.edit_text(*ED_TEXT), noise)
        self.assertEqual(program.close()[0], 0)
        # The INI and the log follow it too.
        self.assertEqual(sorted(set(os.listdir(program.folder)) - set(os.listdir(PORTABLE))),
                         ["DemoTool.exe", "DemoTool.ini", "DemoTool.log"])
        self.assertIn(b"AppPositionX=30\r\n", program.read_bytes())
        self.assertTrue(program.read_bytes(program.log).endswith(b" Application started\r\n"))
        version = self.wine(program.exe, "--version")
        self.assertTrue(version.stdout.strip().endswith(" " + VERSION), "read from the renamed copy's resource")

    def test_the_ini_is_corrected_on_read_and_the_place_written_back(self):
        # Off the screen to the right and above it, with a line of the
        # user's own: the window comes back against the edges, and the close
        # writes the place it had, keeping the user's line.
        program = self.start(ini="; mine\n[frmMain]\nAppPositionX=5000\nAppPositionY=-40\n")
        # Wine's window rectangle and the window manager's frame differ by
        # a border of a pixel or two.
        left, top, width, _ = self.desktop.frame(program.main)
        self.assertTrue(abs(left + width - SCREEN[0]) <= 2 and 0 <= top < 32, (left, top, width))
        self.assertEqual(program.close()[0], 0)
        saved = program.read_bytes()
        self.assertTrue(saved.startswith(b"; mine\r\n[frmMain]\r\n"), saved)
        values = ini_values(saved)
        self.assertLessEqual(abs(int(values["AppPositionX"]) + int(values["AppWidth"]) - SCREEN[0]), 2, values)
        self.assertEqual(values["AppPositionY"], "0")
        # Where it was left, on the next start.
        program.start()
        self.assertEqual(self.desktop.frame(program.main)[:2], (left, top))
        self.assertEqual(program.close()[0], 0)

    def test_maximised_and_stay_on_top_come_back(self):
        program = self.start(ini="[frmMain]\nAppPositionX=40\nAppPositionY=60\nMaximized=1\nAlwaysOnTop=1\n")
        wait_for(program.maximised, 10, "maximised at start")
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.states(program.main), 10, "stay-on-top")
        self.assertEqual(program.close()[0], 0)
        values = ini_values(program.read_bytes())
        self.assertEqual([values[k] for k in ("Maximized", "AlwaysOnTop", "AppPositionX", "AppPositionY")],
                         ["1", "1", "40", "60"])

    def test_settings_apply_at_once_are_saved_and_the_log_window_shows_the_start(self):
        program = self.start()
        dialog = program.menu(MENU_CONFIGURATION, "Settings")
        # Wine gives the first click into a window just opened to its
        # activation: it goes to the tab that is up already.
        self.desktop.click(dialog, 30, 12)     # the "General" tab
        self.desktop.click(dialog, 10, 36)     # "Window always on top"
        self.desktop.click(dialog, 80, 12)     # the "Logging" tab
        self.desktop.click(dialog, 12, 36)     # "Log to file"
        self.desktop.click(dialog, 214, 232)   # "Apply"
        wait_for(lambda: not self.desktop.windows("Settings"), 10, "the dialog to close")
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.states(program.main), 10, "stay-on-top applied")
        # The log file begins with the option; the log window holds the start.
        wait_for(lambda: os.path.exists(program.log), 10, "the log file")
        log = program.menu(MENU_VIEW, "Korvane Log")
        self.desktop.click(log, 300, 100)
        # A window just opened may not have the keyboard yet on a busy machine.
        self.assertRegex(self.desktop.copied(("ctrl+a", "ctrl+c"), attempts=3),
                         r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Application started\r?\n?$")
        self.desktop.run("wmctrl", "-i", "-c", hex(log), check=True)
        wait_for(lambda: not self.desktop.windows("Korvane Log"), 10, "the log window to close")
        # The About box opens from the Help menu and closes with Enter.
        program.menu(MENU_HELP, DIALOGS[1][1])
        self.desktop.keys("Return")
        wait_for(lambda: not self.desktop.windows(DIALOGS[1][1]), 20, "the About box to close")
        self.assertEqual(program.close()[0], 0)
        values = ini_values(program.read_bytes())
        self.assertEqual((values["AlwaysOnTop"], values["LogToFile"]), ("1", "1"))

    def test_taskkill_and_a_log_off_save_the_place(self):
        program = self.start()
        version = self.wine(program.exe, "--version")
        self.assertEqual(version.stdout.strip(), "korvane " + VERSION, "read from the version resource")
        # taskkill without /F asks the windows to close; a log-off (wineboot
        # ends the session as Windows does) asks them with
        # WM_QUERYENDSESSION. Either way the new place is saved.
        for end, place in ((["taskkill", "/im", "korvane.exe"], (200, 150)), (["wineboot", "-e"], (260, 180))):
            before = program.read_bytes() if os.path.exists(program.ini) else b""
            moved = self.move(program, place)
            with self.subTest(end=end[0]):
                self.assertEqual(self.wine(*end).returncode, 0)
                # Once the windows have answered WM_ENDSESSION, Windows (and
                # wineboot) may end a process that has not yet ended itself.
                ended = (0, -signal.SIGKILL) if end[0] == "wineboot" else (0,)
                self.assertIn(program.process.wait(timeout=30), ended)
                self.wine_idle()
                saved = program.read_bytes()
                self.assertNotEqual(saved, before, "the place was not saved")
            program.start()
            self.assertEqual(self.desktop.frame(program.main), moved)
        self.assertEqual(program.close()[0], 0)
        self.assertEqual(sorted(os.listdir(program.folder)), sorted(os.listdir(PORTABLE) + ["korvane.ini"]))

    def test_a_long_folder_path_starts_and_keeps_the_settings(self):
        # Past MAX_PATH (260): beside the executable where Windows takes long
        # paths, in %APPDATA% otherwise, as --help says.
        folder = os.path.join(*["Ordner mit langem Namen %02d" % n for n in range(12)])
        program = self.copy(folder=folder)
        self.assertGreater(len("C:\\" + folder), 300)
        shown = self.wine(program.exe, "--help").stdout
        beside = "beside the executable" in shown
        self.assertTrue(beside or "in your own folders" in shown, shown)
        program.start()
        moved = self.move(program, (200, 150))
        self.assertEqual(program.close()[0], 0)
        ini = program.ini if beside else os.path.join(self.appdata(), "korvane", "korvane.ini")
        self.assertIn(b"AppPositionX=", program.read_bytes(ini))
        program.start()
        self.assertEqual(self.desktop.frame(program.main), moved)
        self.assertEqual(program.close()[0], 0)

    def test_a_read_only_folder_keeps_the_settings_in_appdata(self):
        program = self.copy(folder="Nur lesen")
        # Wine takes a folder's Windows read-only flag for no more than a
        # flag, as Windows does: the folder's Unix mode is what bars writing
        # here, and root is barred only by an immutable folder.
        os.chmod(program.folder, 0o555)
        self.addCleanup(os.chmod, program.folder, 0o755)
        if os.geteuid() == 0:
            if subprocess.run(["chattr", "+i", program.folder], capture_output=True).returncode != 0:
                self.skipTest("root can write into any folder here, and this file system cannot make one immutable")
            self.addCleanup(subprocess.run, ["chattr", "-i", program.folder])
        self.assertIn("in your own folders", self.wine(program.exe, "--help").stdout)
        program.start()
        self.assertEqual(program.close()[0], 0)
        self.assertFalse(os.path.exists(program.ini))
        self.assertIn(b"AppPositionX=30\r\n", program.read_bytes(os.path.join(self.appdata(), "korvane",
                                                                              "korvane.ini")))

    def test_an_ini_that_notepad_saved_as_unicode_is_read_and_kept_so(self):
        lines = "; Notepad: Unicode\r\n[frmMain]\r\nAppPositionX=400\r\nAppPositionY=250\r\n"
        program = self.start(ini=b"\xff\xfe" + lines.encode("utf-16-le"))
        self.assertEqual(program.close()[0], 0)
        saved = program.read_bytes()
        self.assertTrue(saved.startswith(b"\xff\xfe"), saved[:16])
        text = saved[2:].decode("utf-16-le")
        self.assertTrue(text.startswith(lines), text)
        self.assertNotRegex(text, r"(?<!\r)\n")
        values = ini_values(text.encode())
        self.assertEqual((values["AppPositionX"], values["AppPositionY"]), ("400", "250"))
        self.assertEqual(len(values), 8)


class StockPrefix(WineSuite):
    """A prefix as wineboot makes it: no Tahoma that Qt could find."""
    stock = True

    def test_the_program_works_in_a_stock_prefix(self):
        program = self.start()
        self.assertCompressesAndBack(program, "hello")
        self.type_text(program, ED_HEX, "zz")
        program.click(*BTN_UNCOMPRESS)
        self.assertIn("Error uncompressing!", program.box("korvane"))
        self.assertEqual(program.close()[0], 0)


class Notices(unittest.TestCase):
    """What the zip must carry to be passed on: Korvane's MIT licence and the
    notices of everything it bundles, as Windows text files."""

    def read(self, name):
        with open(os.path.join(PORTABLE, name), "rb") as file:
            return file.read()

    def test_the_zip_carries_its_licence_and_every_notice(self):
        self.assertIn(b"MIT License\r\n\r\nCopyright (c) 2026 The Korvane developers\r\n", self.read("LICENSE.txt"))
        third_party = self.read("licences/Qt-third-party.txt").decode()
        # What Qt's own build put into the DLLs and plugins shipped, read
        # from that build; the rasterizer is a single file of Qt Gui.
        for part in ("Freetype 2", "HarfBuzz-NG", "LibPNG", "PCRE2", "MD4C", "Anti-aliasing rasterizer from FreeType 2"):
            self.assertIn("\r\n" + part, third_party)
        # Qt Network is not built, zlib is the system's (its licence is
        # zlib.txt), Qt Test and the jpeg plugin are not shipped.
        for part in ("libpsl", "Data Compression Library (zlib)", "Cycle", "LibJPEG-turbo"):
            self.assertNotIn("\r\n" + part, third_party, "a part that is not shipped")
        source = self.read("licences/Qt-source.txt").decode()
        self.assertRegex(source, r"qt6-base, version \d[^ ]*, which")
        self.assertIn("https://snapshot.debian.org/package/qt6-base/", source)
        licences = ["licences/" + name for name in os.listdir(os.path.join(PORTABLE, "licences"))
                    if name not in QT_BUILD_FILES]
        for name in ["README.txt", "LICENSE.txt"] + licences:
            self.assertNotRegex(self.read(name), rb"(?<!\r)\n", name + " has a line end that is not CR LF")

    def test_the_qt_build_script_in_the_zip_runs_as_shipped(self):
        unpacked = tempfile.mkdtemp(prefix="korvane-zip-")
        self.addCleanup(shutil.rmtree, unpacked, True)
        with zipfile.ZipFile(PORTABLE + ".zip") as archive:
            archive.extractall(unpacked)
        folder = os.path.join(unpacked, os.path.basename(PORTABLE), "licences")
        for name in QT_BUILD_FILES:
            with open(os.path.join(folder, name), "rb") as file:
                self.assertNotIn(b"\r", file.read(), name + " has CR LF line ends, which sh and CMake misread")
        script = os.path.join(folder, "build-qt-windows.sh")
        parsed = subprocess.run(["sh", "-n", script], capture_output=True, text=True)
        self.assertEqual(parsed.returncode, 0, parsed.stderr)
        # Run from there, it finds its files and, being the script that built
        # the shipped DLLs, the Qt build that they come from (in a cache that
        # holds only that one). An apt-get that fails at once stops it, should
        # it set out to build another.
        with open(RUN_IN_WINE) as runner:
            entries = re.search(r'WINEPATH="([^"]*)"', runner.read()).group(1).split(";")
        qt_bin = re.sub(r"\\+", "/", next(entry for entry in entries if "qt-" in entry)[2:])
        built = os.path.dirname(qt_bin)
        cache = os.path.join(unpacked, "cache")
        stubs = os.path.join(unpacked, "stubs")
        os.makedirs(stubs)
        os.makedirs(cache)
        os.symlink(built, os.path.join(cache, os.path.basename(built)))
        with open(os.path.join(stubs, "apt-get"), "w") as stub:
            stub.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(stubs, "apt-get"), 0o755)
        env = dict(os.environ, KORVANE_CACHE=cache, PATH=stubs + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["sh", script], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual((result.returncode, result.stdout.strip()), (0, os.path.join(cache, os.path.basename(built))),
                         result.stderr[-2000:])


class Installer(WineSuite):
    def test_the_pages_welcome_show_the_licence_and_finish_with_korvanes_picture(self):
        with open(os.path.join(os.path.dirname(INSTALLER), "korvane.nsi")) as file:
            script = file.read()
        pages = re.findall(r"^!insertmacro (MUI_(?:UN)?PAGE_\w+)", script, re.M)
        self.assertEqual(pages, ["MUI_PAGE_WELCOME", "MUI_PAGE_LICENSE", "MUI_PAGE_DIRECTORY", "MUI_PAGE_INSTFILES",
                                 "MUI_PAGE_FINISH", "MUI_UNPAGE_WELCOME", "MUI_UNPAGE_CONFIRM",
                                 "MUI_UNPAGE_INSTFILES"])
        licence = re.search(r'^!insertmacro MUI_PAGE_LICENSE "\$\{STAGE\}\\(.*)"$', script, re.M).group(1)
        with open(os.path.join(PORTABLE, licence), "rb") as file:
            self.assertTrue(file.read().startswith(b"MIT License\r\n"), licence)
        for define in ("MUI_WELCOMEFINISHPAGE_BITMAP", "MUI_UNWELCOMEFINISHPAGE_BITMAP"):
            picture = re.search(r'^!define %s "(.*)"$' % define, script, re.M).group(1)
            self.assertEqual(os.path.basename(picture), "installer.bmp", define)
            with open(picture, "rb") as file:
                self.assertEqual(file.read(26)[18:], struct.pack("<ii", 164, 314), "not the size NSIS wants")

    def test_neither_installs_nor_uninstalls_while_a_copy_runs(self):
        self.assertEqual(self.wine(INSTALLER, "/S", timeout=300).returncode, 0)
        self.wine_idle()
        installed = os.path.join(self.prefix, "drive_c", "Program Files", "Korvane")
        program = WineCopy(self, None, installed=os.path.join(installed, "korvane.exe"))
        self.addCleanup(program.kill)
        program.start()
        # Silent, each ends at once with an error and changes nothing.
        self.assertEqual(self.wine(INSTALLER, "/S", timeout=300).returncode, 2, "installed over a running copy")
        # Run in place (_?=, which NSIS takes only unquoted: the folder's
        # short name), so that its exit status is the uninstaller's own.
        uninstall = [os.path.join(installed, "uninstall.exe"), "/S", r"_?=C:\PROGRA~1\Korvane"]
        self.assertEqual(self.wine(*uninstall).returncode, 2, "uninstalled under a running copy")
        self.assertTrue(os.path.isfile(os.path.join(installed, "korvane.exe")))
        self.assertEqual(program.close()[0], 0)
        self.wine_idle()
        self.assertEqual(self.wine(*uninstall[:2]).returncode, 0)
        self.wine_idle()
        self.assertFalse(os.path.exists(os.path.join(installed, "korvane.exe")))

    def test_installed_silently_run_and_uninstalled(self):
        result = self.wine(INSTALLER, "/S", timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Silent: the finish page's "Run Korvane" starts nothing, or the
        # Wine server would not end.
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        drive = os.path.join(self.prefix, "drive_c")
        installed = os.path.join(drive, "Program Files", "Korvane")
        shortcut = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Korvane.lnk")
        self.assertTrue(os.path.isfile(os.path.join(installed, "korvane.exe")))
        self.assertTrue(os.path.isfile(os.path.join(installed, "uninstall.exe")))
        for notice in ("LICENSE.txt", "licences/Qt-third-party.txt", "licences/Qt-source.txt"):
            self.assertTrue(os.path.isfile(os.path.join(installed, notice)), notice)
        self.assertTrue(os.path.isfile(shortcut))
        key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
        entry = self.wine("reg", "query", key).stdout
        for value in ("DisplayVersion    REG_SZ    " + VERSION, "Publisher    REG_SZ    The Korvane developers",
                      "DisplayIcon", "EstimatedSize"):
            self.assertIn(value, entry)

        program = WineCopy(self, None, installed=os.path.join(installed, "korvane.exe"))
        self.addCleanup(program.kill)
        self.assertEqual(program.start().close()[0], 0)
        self.assertFalse(os.path.exists(os.path.join(installed, "korvane.ini")), "written beside an installed copy")
        self.assertIn(b"AppPositionX=30\r\n", program.read_bytes(), "no settings in %APPDATA%\\korvane")

        result = self.wine(os.path.join(installed, "uninstall.exe"), "/S")
        self.assertEqual(result.returncode, 0, result.stderr)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        self.assertFalse(os.path.exists(installed), os.listdir(installed) if os.path.exists(installed) else "")
        self.assertFalse(os.path.exists(shortcut))
        self.assertNotEqual(self.wine("reg", "query", key).returncode, 0, "the Apps & features entry stays")
        self.assertTrue(os.path.isfile(program.ini), "the user's settings went with the program")


if __name__ == "__main__":
    main()
