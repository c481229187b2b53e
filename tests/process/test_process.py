"""Process tests: the real korvane executable started as a session starts
it, on Qt's offscreen platform where it needs a display, and ended by the
signals a session sends."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

EXECUTABLE = ""


def wait_for(condition, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def read_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return b""


class Process(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="korvane-process-").encode()
        self.addCleanup(shutil.rmtree, self.root, True)
        self.cwd = os.path.join(self.root, b"cwd")
        os.mkdir(self.cwd)

    def copy(self, folder_name=b"run"):
        folder = os.path.join(self.root, folder_name)
        os.mkdir(folder)
        exe = os.path.join(folder, b"korvane")
        shutil.copy2(EXECUTABLE, exe)
        return folder, exe

    def env(self, **changes):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=self.root.decode(), XDG_RUNTIME_DIR=self.root.decode(), LC_ALL="C")
        env.update(changes)
        return env

    def start_logging(self, folder, exe, ini="[Logging]\nLogToFile=1\n"):
        with open(os.path.join(folder, b"korvane.ini"), "w") as file:
            file.write(ini)
        process = subprocess.Popen([exe], cwd=self.cwd, env=self.env(QT_QPA_PLATFORM="offscreen"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        log = os.path.join(folder, b"korvane.log")
        # Shown and in its event loop once the start line is in the log.
        wait_for(lambda: b"Application started" in read_bytes(log), what="the start line")
        return process

    def test_start_without_a_display_says_so_in_one_line(self):
        _, exe = self.copy()
        for name, env in (("nothing set", self.env()), ("unreachable X display", self.env(DISPLAY=":9999"))):
            result = subprocess.run([exe], cwd=self.cwd, env=env, capture_output=True, timeout=30)
            lines = result.stderr.decode(errors="replace").splitlines()
            self.assertEqual(result.returncode, 1, name)
            self.assertEqual(len(lines), 1, "%s: %r" % (name, lines))
            self.assertIn("xvfb-run", lines[0], name)

    def test_session_signals_close_the_window_and_save(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            folder, exe = self.copy(b"run-%d" % number)
            ini = "; kept by the user\n[Logging]\nLogToFile=1\n"
            process = self.start_logging(folder, exe, ini)
            process.send_signal(number)
            self.assertEqual(process.wait(timeout=5), 0, signal.Signals(number).name)
            with open(os.path.join(folder, b"korvane.ini")) as file:
                saved = file.read()
            self.assertTrue(saved.startswith("; kept by the user\n"), saved)
            self.assertEqual(len(re.findall(r"^\w+=", saved, re.M)), 8, saved)

    def test_folder_name_that_is_not_utf8_keeps_the_files_beside_the_executable(self):
        folder, exe = self.copy(b"caf\xe9")
        process = self.start_logging(folder, exe, "[Logging]\nLogToFile=1\nMaxUiLogLines=77\n")
        process.terminate()
        self.assertEqual(process.wait(timeout=5), 0)
        with open(os.path.join(folder, b"korvane.ini")) as file:
            self.assertIn("MaxUiLogLines=77\n", file.read())
        self.assertEqual(os.listdir(self.cwd), [], "files in the current directory")


if __name__ == "__main__":
    EXECUTABLE = sys.argv.pop(1).encode()
    unittest.main(verbosity=2)
