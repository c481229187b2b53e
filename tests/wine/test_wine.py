#!/usr/bin/env python3
"""The Windows program under Wine, as a Windows user meets it: the portable
copy from the zip on a real X server with a window manager, driven with real
input, and the installer run silently, its copy run once and uninstalled.
Wine stands in for Windows here; where it does less, the test asks for what
Windows guarantees. Each test uses a Wine prefix of its own, removed at its
end. Arguments: run-in-wine.sh, the portable folder, the installer, the
project's version."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from desktop import Desktop  # noqa: E402
from support import BTN_COMPRESS, DIALOGS, ED_COMPRESSED, ED_TEXT, end_wine, main, wait_for  # noqa: E402

RUN_IN_WINE, PORTABLE, INSTALLER, VERSION = sys.argv[1:5]
del sys.argv[1:5]


class WineTest(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="korvane-wine-")
        self.addCleanup(shutil.rmtree, self.prefix, True)
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.env = dict(self.desktop.env, WINEPREFIX=self.prefix, LC_ALL="C.UTF-8")
        # The prefix's Wine server goes with the test, before the prefix.
        self.addCleanup(end_wine, self.env)

    def wine(self, *command, timeout=120):
        return subprocess.run([RUN_IN_WINE] + list(command), env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def start(self, exe):
        process = subprocess.Popen([RUN_IN_WINE, exe], env=self.env, cwd=os.path.dirname(exe),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        window = self.desktop.window("frmMain", timeout=60)
        wait_for(lambda: "_NET_FRAME_EXTENTS" in self.desktop.run("xprop", "-id", str(window),
                                                                    "_NET_FRAME_EXTENTS"), what="frame")
        return process, window

    def settled(self, window):
        looks = []

        def still():
            looks.append(self.desktop.frame(window))
            return looks[-1] if len(looks) >= 3 and looks[-1] == looks[-2] == looks[-3] else None
        return wait_for(still, 10, what="the window to settle", interval=0.1)

    def close(self, process, window):
        self.desktop.run("wmctrl", "-i", "-c", hex(window), check=True)
        self.assertEqual(process.wait(timeout=30), 0)
        # Wine's server ends once the program's files are all closed.
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def click(self, window, place):
        # The menu bar takes what the 218-pixel-high designed client area
        # leaves above it.
        menu_bar = self.desktop.client(window)[3] - 218
        self.desktop.click(window, place[0], menu_bar + place[1])


class Notices(unittest.TestCase):
    """What the zip must carry to be passed on: Korvane's MIT licence and the
    notices of everything it bundles, as Windows text files."""

    def read(self, name):
        with open(os.path.join(PORTABLE, name), "rb") as file:
            return file.read()

    def test_the_zip_carries_its_licence_and_every_notice(self):
        self.assertIn(b"MIT License\r\n\r\nCopyright (c) 2026 The Korvane developers\r\n", self.read("LICENSE.txt"))
        third_party = self.read("licences/Qt-third-party.txt").decode()
        # What Qt's own build put into its DLLs, read from that build.
        for part in ("Freetype 2", "HarfBuzz-NG", "LibPNG", "PCRE2", "MD4C"):
            self.assertIn("\r\n" + part, third_party)
        # Qt Network is not built, and zlib is the system's (its licence is zlib.txt).
        for part in ("libpsl", "Data Compression Library (zlib)"):
            self.assertNotIn("\r\n" + part, third_party, "a part that is not built")
        source = self.read("licences/Qt-source.txt").decode()
        self.assertRegex(source, r"qt6-base, version \d[^ ]*, which")
        self.assertIn("https://snapshot.debian.org/package/qt6-base/", source)
        licences = ["licences/" + name for name in os.listdir(os.path.join(PORTABLE, "licences"))]
        for name in ["README.txt", "LICENSE.txt"] + licences:
            self.assertNotRegex(self.read(name), rb"(?<!\r)\n", name + " has a line end that is not CR LF")


class Portable(WineTest):
    def test_compress_place_and_log_beside_the_exe(self):
        folder = os.path.join(self.prefix, "Korvane \u041a\u043e\u043f\u0438\u044f")
        shutil.copytree(PORTABLE, folder)
        exe = os.path.join(folder, "korvane.exe")
        ini, log = os.path.join(folder, "korvane.ini"), os.path.join(folder, "korvane.log")
        with open(ini, "w", newline="") as file:
            file.write("[Logging]\r\nLogToFile=1\r\n")

        version = self.wine(exe, "--version")
        self.assertEqual(version.stdout.strip(), "korvane " + VERSION, "read from the version resource")

        process, window = self.start(exe)
        self.settled(window)
        self.click(window, ED_TEXT)
        self.desktop.keys("ctrl+a")
        self.desktop.type("hello")
        self.click(window, BTN_COMPRESS)
        self.click(window, ED_COMPRESSED)
        listing = self.desktop.copied(("ctrl+a", "ctrl+c"))
        self.assertEqual(listing, "".join("%02X, " % byte for byte in zlib.compress(b"hello")))

        # The About box opens from the Help menu and closes with Enter.
        entry, title, _ = DIALOGS[1]
        menu_bar = self.desktop.client(window)[3] - 218
        self.desktop.click(window, entry, menu_bar // 2)
        self.desktop.click(window, entry + 10, menu_bar + 12)
        about = self.desktop.window(title, timeout=20)
        self.desktop.keys("Return")
        wait_for(lambda: not self.desktop.windows(title), 20, "the About box to close")

        self.desktop.run("xdotool", "windowmove", str(window), "200", "150", check=True)
        moved = wait_for(lambda: (lambda f: f if f[:2] != (30, 30) else None)(self.settled(window)),
                         10, "the window to move")
        self.close(process, window)
        del about

        with open(ini, "rb") as file:
            saved = file.read()
        self.assertTrue(saved.startswith(b"[Logging]\r\nLogToFile=1\r\n"), saved)
        self.assertNotIn(b"\n", saved.replace(b"\r\n", b""), "every line ends in CR LF")
        self.assertIn(b"AppPositionX=", saved)
        self.assertNotIn(b"AppPositionX=30\r\n", saved, "the move was not saved")
        with open(log, "rb") as file:
            logged = file.read()
        self.assertTrue(logged.endswith(b" Application started\r\n"), logged)
        self.assertNotIn(b"\n", logged.replace(b"\r\n", b""), "every line ends in CR LF")

        # The same place again on the next start. taskkill without /F asks
        # the windows to close, as a log-off does: the new place is saved.
        process, window = self.start(exe)
        self.assertEqual(self.settled(window), moved)
        with open(ini, "rb") as file:
            before = file.read()
        self.desktop.run("xdotool", "windowmove", str(window), "260", "180", check=True)
        wait_for(lambda: (lambda f: f if f != moved else None)(self.settled(window)), 10, "the window to move")
        self.assertEqual(self.wine("taskkill", "/im", "korvane.exe").returncode, 0)
        self.assertEqual(process.wait(timeout=30), 0)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        with open(ini, "rb") as file:
            self.assertNotEqual(file.read(), before, "the place was not saved at taskkill")
        self.assertEqual(sorted(os.listdir(folder)), sorted(os.listdir(PORTABLE) + ["korvane.ini", "korvane.log"]))


class Installer(WineTest):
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

        process, window = self.start(os.path.join(installed, "korvane.exe"))
        self.settled(window)
        self.close(process, window)
        self.assertFalse(os.path.exists(os.path.join(installed, "korvane.ini")), "written beside an installed copy")
        settings = glob.glob(os.path.join(drive, "users", "*", "AppData", "Roaming", "korvane", "korvane.ini"))
        self.assertEqual(len(settings), 1, "no settings in %APPDATA%\\korvane")

        result = self.wine(os.path.join(installed, "uninstall.exe"), "/S")
        self.assertEqual(result.returncode, 0, result.stderr)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        self.assertFalse(os.path.exists(installed), os.listdir(installed) if os.path.exists(installed) else "")
        self.assertFalse(os.path.exists(shortcut))
        self.assertNotEqual(self.wine("reg", "query", key).returncode, 0, "the Apps & features entry stays")
        self.assertTrue(os.path.isfile(settings[0]), "the user's settings went with the program")


if __name__ == "__main__":
    main()
