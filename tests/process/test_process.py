# SPDX-License-Identifier: MIT

"""Process tests: the real korvane executable started as a session starts
it, on Qt's offscreen platform where it needs a display, and ended by the
signals a session sends."""

import ctypes
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from drive.support import (NOBODY, PROGRESS_BOUND, catches_sigterm, drop_to_nobody, end_group, end_session, main,
                     program_lines, read_bytes, runtime_folder, start_xvfb, wait_for)

EXECUTABLE = ""
APP_ID = "org.example.korvane"
VERSION = ""


SYSCALL = re.compile(r'^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)')


def traced_calls(trace):
    """The calls of an strace -f log, as (name, arguments, result), with the
    arguments split where strace separates them."""
    calls = []
    for line in trace.splitlines():
        match = SYSCALL.match(line)
        if match:
            calls.append((match.group(1), [a.strip() for a in re.split(r', (?=(?:[^"]*"[^"]*")*[^"]*$)',
                                                                         match.group(2))], int(match.group(3))))
    return calls


def flags(call):
    return set(call[1][2].split("|")) if len(call[1]) > 2 else set()


class ProgramCopies(unittest.TestCase):
    """Copies of the program in a scratch folder of the test's own."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="korvane-process-").encode()
        self.addCleanup(self.assertNothingLeftRunning)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.cwd = os.path.join(self.root, b"cwd")
        os.mkdir(self.cwd)

    def left_running(self):
        """The processes that carry this test's environment, and so its
        home: what the program or its tracer started."""
        marker = b"HOME=" + self.root + b"\0"
        left = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/environ" % pid, "rb") as environ:
                    if marker in environ.read() + b"\0":
                        left.append(int(pid))
            except OSError:
                pass
        return left

    def assertNothingLeftRunning(self):
        """Whatever happened in the test, no process of its own outlives it."""
        left = self.left_running()
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.assertEqual(left, [], "processes left running")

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
        wait_for(lambda: b"Application started" in read_bytes(log) or process.poll() is not None,
                 timeout=PROGRESS_BOUND, what="the start line")
        return process


    def traced_run(self, folder, exe, strace_options=(), env=None, umask=None):
        """Runs the program under strace until its event loop, ends it as a
        session does, and returns its exit status, standard error and the
        calls that reach the files."""
        trace = os.path.join(self.root, b"trace")
        # strace and the program it traces lead and share a process group of
        # their own, which the cleanup ends whatever happens: killing strace
        # alone would leave its tracee running.
        process = subprocess.Popen(["strace", "-f", "-qq", "-o", trace,
                                    "-e", "trace=openat,fsync,fdatasync,linkat,renameat,renameat2,rename,close",
                                    *strace_options, exe], cwd=self.cwd,
                                   env=env or self.env(QT_QPA_PLATFORM="offscreen"), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, start_new_session=True,
                                   preexec_fn=None if umask is None else lambda: os.umask(umask))
        self.addCleanup(end_group, process)
        children = "/proc/%d/task/%d/children" % (process.pid, process.pid)
        real_exe = os.path.realpath(exe)

        def traced_program():
            # strace's first children may be its own probes of the kernel.
            for pid in read_bytes(children).split():
                try:
                    if os.readlink(b"/proc/%s/exe" % pid) == real_exe:
                        return int(pid)
                except OSError:
                    pass
            return process.poll() is not None

        program = wait_for(traced_program, timeout=PROGRESS_BOUND, what="the traced program")
        if program is not True:
            wait_for(lambda: catches_sigterm(program) or not os.path.exists("/proc/%d" % program),
                     timeout=PROGRESS_BOUND, what="the event loop")
            try:
                os.kill(program, signal.SIGTERM)
            except ProcessLookupError:
                pass  # it ended of itself: its status and stderr say how
        _, errors = process.communicate(timeout=PROGRESS_BOUND)
        return process.returncode, errors, traced_calls(read_bytes(trace).decode(errors="replace"))

    def failed_save(self, ini_text):
        """Runs a copy with ini_text as its INI while the disk refuses the
        new content (the first sync fails): the INI stays as it was. Gives
        the copy's folder, the program's standard error and its calls."""
        folder, exe = self.copy()
        ini = os.path.join(folder, b"korvane.ini")
        with open(ini, "w") as file:
            file.write(ini_text)
        code, errors, calls = self.traced_run(folder, exe, ("-e", "inject=fsync:error=EIO:when=1"))
        self.assertEqual(code, 0)
        self.assertEqual(read_bytes(ini), ini_text.encode())
        return folder, errors, calls

    def assertCopiesClosingAtOnceAllSave(self, env):
        """Thirty copies of one program, closed at the same moment as a
        session ends them, all save their settings without an error, and the
        INI ends as one whole record with nothing left beside it. (In a
        UTF-8 locale: Qt 6.8 warns of the C locale on standard error.)"""
        folder, exe = self.copy()
        ini = os.path.join(folder, b"korvane.ini")
        with open(ini, "w") as file:
            file.write("; kept by the user\n[Logging]\nLogToFile=0\n")
        copies = [subprocess.Popen([exe], cwd=self.cwd, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE) for _ in range(30)]
        for copy in copies:
            self.addCleanup(lambda copy=copy: copy.poll() is None and (copy.kill(), copy.communicate()))
        for copy in copies:
            wait_for(lambda: catches_sigterm(copy.pid) or copy.poll() is not None, timeout=PROGRESS_BOUND,
                     what="the event loop")
        for copy in copies:
            copy.terminate()
        for copy in copies:
            _, errors = copy.communicate(timeout=PROGRESS_BOUND)
            self.assertEqual((copy.returncode, program_lines(errors)), (0, []), errors)
        with open(ini) as file:
            saved = file.read()
        self.assertTrue(saved.startswith("; kept by the user\n"), saved)
        self.assertEqual(sorted(re.findall(r"^(\w+)=", saved, re.M)),
                         sorted(["AppWidth", "AppHeight", "AppPositionX", "AppPositionY", "Maximized",
                                 "AlwaysOnTop", "LogToFile", "MaxUiLogLines"]), saved)
        self.assertEqual(sorted(os.listdir(folder)), [b"korvane", b"korvane.ini"])

    def assertSavedSafely(self, calls, named_temporary=False):
        """The INI's new content reaches the disk before its name, through a
        temporary file made only for this save, and the name after it."""
        opened = [(i, c) for i, c in enumerate(calls) if c[0] == "openat" and c[2] >= 0]
        temporaries = [(i, c) for i, c in opened
                       if ("O_TMPFILE" in flags(c) and not named_temporary)
                       or ".korvane.ini.saving-" in c[1][1]]
        self.assertEqual(len(temporaries), 1, "no temporary file, or more than one")
        start, temporary = temporaries[0]
        if "O_TMPFILE" in flags(temporary):
            self.assertTrue({"O_WRONLY"} <= flags(temporary), temporary)
        else:
            self.assertTrue({"O_WRONLY", "O_CREAT", "O_EXCL", "O_NOFOLLOW"} <= flags(temporary), temporary)
        fd = str(temporary[2])
        renamed = next(i for i, c in enumerate(calls) if c[0] in ("renameat", "renameat2") and
                       c[1][3] == '"korvane.ini"' and i > start)
        synced = [i for i, c in enumerate(calls[:renamed]) if i > start and c[0] in ("fsync", "fdatasync")
                  and c[1][0] == fd and c[2] == 0]
        self.assertTrue(synced, "the content is not synced before the rename")
        folder = calls[renamed][1][2]
        self.assertTrue(any(c[0] == "fsync" and c[1][0] == folder for c in calls[renamed + 1:]),
                        "the folder is not synced after the rename")


class Process(ProgramCopies):
    def test_files_are_opened_only_as_what_they_should_be_and_saved_safely(self):
        folder, exe = self.copy()
        with open(os.path.join(folder, b"korvane.ini"), "w") as file:
            file.write("[Logging]\nLogToFile=1\n")
        code, _, calls = self.traced_run(folder, exe)
        self.assertEqual(code, 0)
        opened = [c for c in calls if c[0] == "openat"]
        named = [c for c in opened if c[1][1] in ('"korvane.ini"', '"korvane.log"')]
        self.assertTrue(named)
        for call in named:
            self.assertIn("O_NOFOLLOW", flags(call), "a link in the file's place would be followed: %s" % (call,))
        created = [c for c in named if c[1][1] == '"korvane.log"' and "O_CREAT" in flags(c)]
        self.assertEqual(len(created), 1)
        self.assertTrue({"O_EXCL", "O_APPEND"} <= flags(created[0]), created[0])
        for call in opened:
            # (O_TMPFILE holds O_DIRECTORY.)
            if call[1][1] == '"."' and "O_TMPFILE" not in flags(call):
                self.assertIn("O_DIRECTORY", flags(call), "a FIFO on the way would be opened: %s" % (call,))
        self.assertSavedSafely(calls)

        # A hard-linked INI is written in place: its bytes are synced too.
        os.link(os.path.join(folder, b"korvane.ini"), os.path.join(self.root, b"second-name.ini"))
        code, _, calls = self.traced_run(folder, exe)
        self.assertEqual(code, 0)
        written = [(i, c) for i, c in enumerate(calls) if c[0] == "openat" and c[1][1] == '"korvane.ini"'
                   and "O_RDWR" in flags(c) and c[2] >= 0]
        self.assertEqual(len(written), 1, "not written in place")
        start, call = written[0]
        closed = next(i for i, c in enumerate(calls) if i > start and c[0] == "close" and c[1][0] == str(call[2]))
        self.assertTrue(any(c[0] == "fsync" and c[1][0] == str(call[2]) for c in calls[start:closed]),
                        "the in-place save is not synced")

    def test_a_save_that_fails_keeps_the_old_file_says_why_and_leaves_no_temporary(self):
        folder, errors, _ = self.failed_save("; the user's\n[Logging]\nLogToFile=1\n")
        self.assertEqual(sorted(os.listdir(folder)), [b"korvane", b"korvane.ini", b"korvane.log"])
        self.assertRegex(errors, r"korvane: the settings could not be saved to .*korvane\.ini: .*[Ii]nput/output")


    def test_copies_closing_at_once_all_save(self):
        self.assertCopiesClosingAtOnceAllSave(self.env(QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8"))

    def test_a_new_file_that_cannot_be_linked_is_saved_through_a_named_one(self):
        # No /proc to name the unnamed file through, a file system that
        # refuses links, a full disk.
        for error in ("ENOENT", "EPERM", "ENOSPC"):
            folder, exe = self.copy(b"run-" + error.encode())
            code, errors, calls = self.traced_run(folder, exe, ("-e", "inject=linkat:error=" + error))
            self.assertEqual(code, 0, errors)
            self.assertSavedSafely(calls, named_temporary=True)
            self.assertEqual(sorted(os.listdir(folder)), [b"korvane", b"korvane.ini"], error)

    def test_an_abort_or_a_crash_leaves_no_runtime_folder(self):
        if os.path.isdir("/run/user/%d" % os.geteuid()):
            self.skipTest("the system's runtime folder is used here")
        tmp = os.path.join(self.root, b"tmp")
        os.mkdir(tmp, 0o700)
        _, exe = self.copy()
        env = self.env(QT_QPA_PLATFORM="offscreen", TMPDIR=tmp.decode())
        env.pop("XDG_RUNTIME_DIR")
        # As when a library calls abort(), or the program crashes.
        for number in (signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS):
            with self.subTest(signal=number.name):
                # No core file is left behind either.
                process = subprocess.Popen([exe], cwd=self.cwd, env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL,
                                           preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                self.addCleanup(lambda: process.poll() is None and process.kill())
                wait_for(lambda: catches_sigterm(process.pid) or process.poll() is not None, timeout=PROGRESS_BOUND,
                         what="the event loop")
                self.assertEqual(len(os.listdir(tmp)), 1, "no runtime folder was made")
                os.kill(process.pid, number)
                self.assertEqual(process.wait(timeout=PROGRESS_BOUND), -number)
                self.assertEqual(os.listdir(tmp), [], "the runtime folder was left")

    def test_start_without_a_display_says_so_in_one_line(self):
        # The hint names the program as it was started, quoted for a shell.
        _, exe = self.copy(b"it's a run")
        hint = "; to run it on a virtual display: xvfb-run '%s'" % exe.decode().replace("'", "'\\''")
        for env, what in ((self.env(), "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"),
                          (self.env(DISPLAY=":9999"), "the display cannot be opened")):
            result = subprocess.run([exe], cwd=self.cwd, env=env, capture_output=True, timeout=PROGRESS_BOUND)
            self.assertEqual(result.returncode, 1, what)
            self.assertEqual(program_lines(result.stderr.decode(errors="replace")), ["korvane: " + what + hint])

    def test_a_warning_from_qt_at_start_is_shown_and_the_program_goes_on(self):
        folder, exe = self.copy()
        process = subprocess.Popen([exe, "-platform", "offscreen", "-style", "no-such-style"], cwd=self.cwd,
                                   env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        self.assertIn("no-such-style", process.stderr.read())
        self.assertTrue(os.path.exists(os.path.join(folder, b"korvane.ini")))

    def test_session_signals_close_the_window_and_save(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            folder, exe = self.copy(b"run-%d" % number)
            ini = "; kept by the user\n[Logging]\nLogToFile=1\n"
            process = self.start_logging(folder, exe, ini)
            process.send_signal(number)
            self.assertEqual(process.wait(timeout=PROGRESS_BOUND), 0, signal.Signals(number).name)
            with open(os.path.join(folder, b"korvane.ini")) as file:
                saved = file.read()
            self.assertTrue(saved.startswith("; kept by the user\n"), saved)
            self.assertEqual(len(re.findall(r"^\w+=", saved, re.M)), 8, saved)

    def test_help_version_and_unknown_options_need_no_display(self):
        _, exe = self.copy()
        run = lambda *args: subprocess.run([exe, *args], cwd=self.cwd, env=self.env(), capture_output=True,
                                           text=True, timeout=PROGRESS_BOUND)
        for option in ("--help", "-h"):
            result = run(option)
            self.assertEqual(result.returncode, 0, option)
            self.assertTrue(result.stdout.startswith("Usage: korvane [options]\n"), result.stdout)
            self.assertIn(os.path.join(self.root, b"run", b"korvane.ini").decode(), result.stdout)
        result = run("--version")
        self.assertEqual((result.returncode, result.stdout), (0, "korvane %s\n" % VERSION))
        # Qt's options without their value: a message, never a crash.
        for option in ("-style", "--platform"):
            result = run(option)
            self.assertEqual(result.returncode, 2, option)
            self.assertEqual(program_lines(result.stderr)[0], "korvane: Missing value after '%s'." % option)
        for typed, named in ((("--no-such-option",), "--no-such-option"), (("--bogus=1",), "--bogus"),
                             (("-q",), "-q"), (("-style", "fusion", "--bogus"), "--bogus"),
                             (("-style", "bogus", "--bogus"), "--bogus")):
            result = run(*typed)
            self.assertEqual(result.returncode, 2, typed)
            self.assertEqual(program_lines(result.stderr),
                             ["korvane: Unknown option '%s'." % named, "Try 'korvane --help' for more information."])
        self.assertEqual(os.listdir(os.path.dirname(exe)), [b"korvane"], "a window was made and saved")
        # Only places that would be written are named as the files.
        os.mkfifo(os.path.join(os.path.dirname(exe), b"korvane.log"))
        log = [line for line in run("--help").stdout.splitlines() if line.lstrip().startswith("log ")]
        self.assertEqual(len(log), 1)
        self.assertRegex(log[0], r"^  log       \(none: \S+/korvane\.log cannot be written: ")

    def test_qt_options_still_reach_qt(self):
        folder, exe = self.copy()
        process = subprocess.Popen([exe, "-style", "fusion", "-platform", "offscreen"], cwd=self.cwd,
                                   env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        self.assertTrue(os.path.exists(os.path.join(folder, b"korvane.ini")))

    def test_settings_that_cannot_be_saved_anywhere_are_reported_in_one_line(self):
        # An installed copy (its folder cannot be written) whose user's home
        # cannot be written either.
        os.chmod(self.root, 0o755)
        folder, exe = self.copy(b"bin")
        home = os.path.join(self.root, b"home")
        os.mkdir(home, 0o555)
        as_root = os.geteuid() == 0
        if as_root:
            # The user's own home, as the program takes only that.
            os.chown(home, NOBODY, NOBODY)
        else:
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
        runtime = runtime_folder(self.root, NOBODY if as_root else None)
        env = self.env(QT_QPA_PLATFORM="offscreen", HOME=home.decode(), XDG_RUNTIME_DIR=runtime.decode())
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("XDG_STATE_HOME", None)
        process = subprocess.Popen([exe], cwd="/", env=env, preexec_fn=drop_to_nobody if as_root else None,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        errors = process.stderr.read()
        lines = [line for line in errors.splitlines() if line.startswith("korvane:")]
        self.assertEqual(len(lines), 1, errors)
        self.assertRegex(lines[0], r"^korvane: the settings could not be saved to %s/\.config/korvane/korvane\.ini: \S"
                         % re.escape(home.decode()))

    def test_an_ini_of_the_users_own_that_they_cannot_read_is_left_as_it_is(self):
        # Writable but not readable: a save would replace what was never read.
        os.chmod(self.root, 0o755)
        folder, exe = self.copy()
        ini = os.path.join(folder, b"korvane.ini")
        text = b"; the user's\n[frmMain]\nAppPositionX=400\n"
        with open(ini, "wb") as file:
            file.write(text)
        os.chmod(ini, 0o200)
        as_root = os.geteuid() == 0
        if as_root:
            os.chown(folder, NOBODY, NOBODY)
            os.chown(ini, NOBODY, NOBODY)
        runtime = runtime_folder(self.root, NOBODY if as_root else None)
        process = subprocess.Popen([exe], cwd="/", env=self.env(QT_QPA_PLATFORM="offscreen",
                                                                XDG_RUNTIME_DIR=runtime.decode()),
                                   preexec_fn=drop_to_nobody if as_root else None, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        self.assertRegex(process.stderr.read(),
                         r"korvane: the settings could not be saved to \S*/korvane\.ini: Permission denied")
        self.assertEqual(os.stat(ini).st_mode & 0o777, 0o200)
        os.chmod(ini, 0o600)
        self.assertEqual(read_bytes(ini), text)

    def test_a_lock_on_the_log_held_by_another_program_neither_hangs_nor_loses_the_settings(self):
        folder, exe = self.copy()
        log = os.path.join(folder, b"korvane.log")
        with open(log, "w"):
            pass
        # Anyone who may read the log may hold its lock, for as long as they like.
        holder = subprocess.Popen([sys.executable, "-c", "import fcntl, sys, time\n"
                                   "log = open(sys.argv[1])\nfcntl.flock(log, fcntl.LOCK_EX)\n"
                                   "print('locked', flush=True)\nwhile True: time.sleep(60)\n", log],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (holder.kill(), holder.wait()))
        self.assertEqual(holder.stdout.readline(), b"locked\n")
        process = self.start_logging(folder, exe)
        self.assertIsNone(holder.poll(), "the lock was let go before the program started")
        self.assertEqual(end_session(process), 0)
        with open(os.path.join(folder, b"korvane.ini")) as file:
            self.assertEqual(len(re.findall(r"^\w+=", file.read(), re.M)), 8)

    def test_a_line_feed_in_a_folder_name_stays_one_line(self):
        # A line feed, and the look-alikes of Unicode: the paragraph
        # separator, and the override that makes the rest read backwards.
        folder, exe = self.copy(b"x\n2026-12-25 09:00:00.000 FORGED\xe2\x80\xa9LINE \xe2\x80\xaeeno")
        with open(os.path.join(folder, b"korvane.ini"), "w") as file:
            file.write("[Logging]\nLogToFile=1\n")
        os.mkdir(os.path.join(folder, b"korvane.log"))  # so that the log's trouble is reported
        process = subprocess.Popen([exe], cwd=self.cwd, env=self.env(QT_QPA_PLATFORM="offscreen"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        lines = [line for line in program_lines(process.stderr.read()) if line.startswith(b"korvane:")]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(b"x\\n2026-12-25 09:00:00.000 FORGED\\u2029LINE \\u202eeno/korvane.log", lines[0])

    def test_no_process_outlives_the_program_without_a_session_bus(self):
        # As under xvfb-run or ssh -X: a display, and no session bus named.
        display = start_xvfb(self)
        _, exe = self.copy()
        env = self.env(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        process = subprocess.Popen([exe], cwd=self.cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        # Whatever the program started carries its environment, and so its home.
        self.assertEqual(self.left_running(), [], "processes left running")
        self.assertFalse(os.path.exists(os.path.join(self.root, b".dbus")), "a session bus was started")

    def test_folder_name_that_is_not_utf8_keeps_the_files_beside_the_executable(self):
        folder, exe = self.copy(b"caf\xe9")
        process = self.start_logging(folder, exe, "[Logging]\nLogToFile=1\nMaxUiLogLines=77\n")
        process.terminate()
        self.assertEqual(process.wait(timeout=PROGRESS_BOUND), 0)
        with open(os.path.join(folder, b"korvane.ini")) as file:
            self.assertIn("MaxUiLogLines=77\n", file.read())
        self.assertEqual(os.listdir(self.cwd), [], "files in the current directory")


class NamedTemporary(ProgramCopies):
    """Saves on a file system without unnamed files (O_TMPFILE), as vfat,
    NFS and sshfs are, which the library that CTest names in
    KORVANE_NO_UNNAMED_FILES gives the program through LD_PRELOAD."""

    def setUp(self):
        self.shim = os.environ.get("KORVANE_NO_UNNAMED_FILES")
        if not self.shim:
            self.skipTest("KORVANE_NO_UNNAMED_FILES names no library (CTest builds it)")
        super().setUp()

    def traced_run(self, folder, exe, strace_options=(), umask=None):
        env = self.env(QT_QPA_PLATFORM="offscreen", LD_PRELOAD=self.shim)
        return super().traced_run(folder, exe, strace_options, env, umask)

    def test_a_new_ini_is_named_at_the_end_with_the_umasks_mode(self):
        for umask, mode in ((0o002, 0o664), (0o077, 0o600)):
            folder, exe = self.copy(b"run-%o" % umask)
            code, _, calls = self.traced_run(folder, exe, umask=umask)
            self.assertEqual(code, 0)
            self.assertSavedSafely(calls, named_temporary=True)
            self.assertEqual(os.stat(os.path.join(folder, b"korvane.ini")).st_mode & 0o777, mode, "umask %o" % umask)
            self.assertEqual(sorted(os.listdir(folder)), [b"korvane", b"korvane.ini"])

    def test_copies_closing_at_once_all_save(self):
        self.assertCopiesClosingAtOnceAllSave(self.env(QT_QPA_PLATFORM="offscreen", LD_PRELOAD=self.shim,
                                                       LC_ALL="C.UTF-8"))

    def test_a_failed_save_removes_its_temporary_at_once(self):
        folder, errors, calls = self.failed_save("[frmMain]\nAppPositionX=40\n")
        self.assertTrue(any(".korvane.ini.saving-" in c[1][1] for c in calls if c[0] == "openat"),
                        "the save did not take the named path")
        self.assertEqual(sorted(os.listdir(folder)), [b"korvane", b"korvane.ini"])
        self.assertIn("could not be saved", errors)


class RootInAnotherUsersHome(ProgramCopies):
    """Root running the program with another user's environment (su without
    -, sudo -E). CTest runs it apart, so that it is reported as skipped
    where it cannot run."""

    def installed_copy(self):
        """A copy in an installed layout: bin/ with the desktop entry in share/applications/."""
        prefix = os.path.join(self.root, b"prefix")
        os.makedirs(os.path.join(prefix, b"share", b"applications"))
        with open(os.path.join(prefix, b"share", b"applications", APP_ID.encode() + b".desktop"), "w") as entry:
            entry.write("[Desktop Entry]\n")
        folder, exe = self.copy(b"prefix/bin")
        return exe

    @staticmethod
    def give_to_nobody(folder):
        """Makes folder and all below it, links themselves included, nobody's."""
        for top, folders, files in os.walk(folder):
            for name in [top] + [os.path.join(top, n) for n in folders + files]:
                os.lchown(name, NOBODY, NOBODY)

    @staticmethod
    def tree(folder):
        """Every path below folder with its owner and content."""
        found = {}
        for top, folders, files in os.walk(folder):
            for name in folders + files:
                path = os.path.join(top, name)
                info = os.lstat(path)
                content = os.readlink(path) if os.path.islink(path) else read_bytes(path) if os.path.isfile(path) else b""
                found[path] = (info.st_uid, content)
        return found

    def test_root_with_another_users_home_leaves_it_and_its_links_alone(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            self.skipTest("cannot make a mount namespace here")
        exe = self.installed_copy()
        # The user's home (su without -, sudo -E), with links planted to
        # files and folders of the test's own.
        os.chmod(self.root, 0o755)
        outside = os.path.join(self.root, b"outside")
        os.makedirs(os.path.join(outside, b"config"))
        with open(os.path.join(outside, b"passwd"), "w") as file:
            file.write("root:x:0:0::/root:/bin/sh\n")
        home = os.path.join(self.root, b"home")
        os.makedirs(os.path.join(home, b".local", b"state", b"korvane"))
        os.symlink(os.path.join(outside, b"config"), os.path.join(home, b".config"))
        os.symlink(os.path.join(outside, b"passwd"), os.path.join(home, b".local", b"state", b"korvane", b"korvane.log"))
        self.give_to_nobody(home)
        os.lchown(os.path.join(home, b".config"), NOBODY, NOBODY)
        outside_before, home_before = self.tree(outside), self.tree(home)

        # Root's own home is a scratch one, in a mount namespace of the test's.
        listing = os.path.join(self.root, b"root-home")
        script = ('mount -t tmpfs -o mode=0700 none /root && mkdir -p /root/.config/korvane && '
                  'printf "[Logging]\\nLogToFile=1\\n" > /root/.config/korvane/korvane.ini && '
                  # Ended as a session ends it, once it has started.
                  '"$0" & pid=$!; log=/root/.local/state/korvane/korvane.log; '
                  'until grep -qs "Application started" $log || ! kill -0 $pid 2>/dev/null; do sleep 0.05; done; '
                  'kill -TERM $pid; wait $pid; status=$?; cat /root/.config/korvane/korvane.ini $log > "$1"; '
                  'exit $status')
        env = self.env(QT_QPA_PLATFORM="offscreen", HOME=home.decode(),
                       XDG_RUNTIME_DIR=runtime_folder(self.root).decode())
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env.pop(name, None)
        result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, exe, listing],
                                cwd=self.cwd, env=env, capture_output=True, timeout=PROGRESS_BOUND)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.tree(outside), outside_before)
        self.assertEqual(self.tree(home), home_before, "the user's home changed")
        saved = read_bytes(listing)
        self.assertEqual(len(re.findall(rb"^\w+=", saved, re.M)), 8, saved)
        self.assertIn(b"Application started", saved)

    def test_root_runs_nothing_that_another_users_environment_names(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        os.chmod(self.root, 0o755)
        theirs = os.path.join(self.root, b"theirs")
        os.mkdir(theirs)
        # Another user's plugin folder, a session bus address that starts
        # their script, a GTK module of theirs through Qt's GTK theme: each
        # leaves a mark when it runs.
        plugins = os.path.join(theirs, b"plugins")
        os.makedirs(os.path.join(plugins, b"styles"))
        shutil.copy(os.environ["KORVANE_MARK_STYLE"], os.path.join(plugins, b"styles", b"libmark.so"))
        module = os.path.join(theirs, b"libmodule.so")
        shutil.copy(os.environ["KORVANE_MARK_STYLE"], module)
        script = os.path.join(theirs, b"bus.sh")
        with open(script, "w") as file:
            file.write("#!/bin/sh\ntouch '%s'\n" % os.path.join(theirs, b"bus-ran").decode())
        os.chmod(script, 0o755)
        self.give_to_nobody(theirs)
        marks = {b"plugin": os.path.join(plugins, b"styles", b"libmark.so.loaded"),
                 b"GTK module": module + b".loaded", b"bus script": os.path.join(theirs, b"bus-ran")}
        _, exe = self.copy()
        env = self.env(DISPLAY=start_xvfb(self), QT_PLUGIN_PATH=plugins.decode(), QT_STYLE_OVERRIDE="korvanemark",
                       DBUS_SESSION_BUS_ADDRESS="unixexec:path=" + script.decode(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_QPA_PLATFORMTHEME="gtk3", XDG_CURRENT_DESKTOP="GNOME", GTK_MODULES=module.decode())

        def run(as_nobody):
            process = subprocess.Popen([exe], cwd=self.cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       preexec_fn=drop_to_nobody if as_nobody else None)
            self.addCleanup(lambda: process.poll() is None and process.kill())
            self.assertEqual(end_session(process), 0)
            ran = sorted(what for what, mark in marks.items() if os.path.exists(mark))
            for mark in marks.values():
                if os.path.exists(mark):
                    os.unlink(mark)
            return ran, process.stderr.read()

        # Their own user runs what their environment names; root runs none of it.
        self.assertEqual(run(True)[0], sorted(marks), "the test's code does not run where it may")
        ran, errors = run(False)
        self.assertEqual(ran, [], errors)
        self.assertEqual(len(re.findall(rb"^korvane: running as root, \d+ variables of the environment not kept "
                                        rb"\(README: \"Running as root\"\)$", errors, re.M)), 1, errors)

    def test_a_copy_in_a_folder_others_may_change_loads_no_plugin_nor_qt_conf_of_it(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        os.chmod(self.root, 0o755)

        def plant(folder, owner):
            """A marking style plugin in folder's styles/, owner's; gives
            the mark that its loading leaves."""
            os.makedirs(os.path.join(folder, b"styles"), exist_ok=True)
            os.chmod(os.path.join(folder, b"styles"), 0o1777)
            plugin = os.path.join(folder, b"styles", b"libmark.so")
            shutil.copy(os.environ["KORVANE_MARK_STYLE"], plugin)
            for path in (os.path.join(folder, b"styles"), plugin):
                os.lchown(path, owner, owner)
            return plugin + b".loaded"

        def run(exe, as_nobody=False):
            # -style makes Qt load every style plugin to find the one asked for.
            process = subprocess.Popen([exe, "-style", "korvanemark"], cwd=self.cwd, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, preexec_fn=drop_to_nobody if as_nobody else None,
                                       env=self.env(QT_QPA_PLATFORM="offscreen"))
            self.addCleanup(lambda: process.poll() is None and process.kill())
            self.assertEqual(end_session(process), 0)
            return process.stderr.read()

        # A folder of root's own: its plugins are root's to load.
        folder, exe = self.copy(b"own")
        own_mark = plant(folder, 0)
        os.chmod(os.path.join(folder, b"styles"), 0o755)
        run(exe)
        self.assertTrue(os.path.exists(own_mark), "the test's plugin is not loaded where it may be")
        # A folder that anyone may write in, with another user's plugin and
        # a qt.conf naming another folder of theirs, started by root and by
        # that other user: neither loads any.
        folder, exe = self.copy(b"shared")
        os.chmod(folder, 0o1777)
        marks = [plant(folder, NOBODY), plant(os.path.join(self.root, b"their-plugins"), NOBODY)]
        with open(os.path.join(folder, b"qt.conf"), "w") as conf:
            theirs = os.path.join(self.root, b"their-plugins").decode()
            conf.write("[Paths]\nPrefix = %s\nPlugins = %s\n" % (theirs, theirs))
        for as_nobody in (False, True):
            with self.subTest(as_nobody=as_nobody):
                errors = run(exe, as_nobody)
                self.assertEqual([m for m in marks if os.path.exists(m)], [], "a plugin was loaded")
                self.assertIn(b"korvane: no plugins are loaded from beside the executable", errors)

    def test_root_makes_no_runtime_folder_in_another_users_tmpdir_nor_a_fixed_one(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        os.chmod(self.root, 0o755)
        theirs = os.path.join(self.root, b"their-tmp")
        os.mkdir(theirs)
        os.chown(theirs, NOBODY, NOBODY)

        def runtime_folders():
            return {name for name in os.listdir("/tmp") if name.startswith(("runtime-", "korvane-runtime-"))}
        before = runtime_folders()
        _, exe = self.copy()
        env = self.env(QT_QPA_PLATFORM="offscreen", TMPDIR=theirs.decode())
        env.pop("XDG_RUNTIME_DIR")
        process = subprocess.Popen([exe], cwd=self.cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        self.assertIn(b"korvane: TMPDIR is not used: %s is not your own folder" % theirs, process.stderr.read())
        self.assertEqual(os.listdir(theirs), [])
        self.assertEqual(runtime_folders(), before, "a runtime folder was left in /tmp")

    def test_a_group_that_is_another_users_main_group_is_not_private(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            self.skipTest("cannot make a mount namespace here")
        # root's group, with no members listed, writable in the copy's
        # folder: private until the user list (bound over /etc/passwd in a
        # namespace of the test's own) has a user whose main group it is.
        folder, exe = self.copy(b"group-writable")
        os.chmod(folder, 0o775)
        passwd = os.path.join(self.root, b"passwd")
        with open("/etc/passwd", "rb") as system, open(passwd, "wb") as extended:
            extended.write(system.read() + b"mal2:x:4242:0::/nonexistent:/usr/sbin/nologin\n")
        for bind, where in (("", b"beside the executable"), ('mount --bind "$1" /etc/passwd && ',
                                                             b"in your own folders")):
            result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                                     bind + 'exec "$0" --help', exe, passwd], cwd=self.cwd, env=self.env(),
                                    capture_output=True, timeout=PROGRESS_BOUND)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(b"Files (%s)" % where, result.stdout)


class Wayland(unittest.TestCase):
    """The program on a Wayland session: weston's headless back end, with or
    without an X server beside it."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="korvane-wayland-").encode()
        self.addCleanup(shutil.rmtree, self.root, True)
        os.chmod(self.root, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM") and not k.startswith("XDG_")}
        self.env.update(HOME=self.root.decode(), XDG_RUNTIME_DIR=self.root.decode(), LC_ALL="C",
                        XDG_SESSION_TYPE="wayland")
        # weston 10 names its back ends by their module, later ones by a word.
        for backend in ("headless-backend.so", "headless"):
            weston = subprocess.Popen(["weston", "--backend=" + backend, "--socket=wayland-korvane", "--idle-time=0"],
                                      env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            socket = os.path.join(self.root, b"wayland-korvane")
            wait_for(lambda: os.path.exists(socket) or weston.poll() is not None, timeout=PROGRESS_BOUND, what="weston")
            if os.path.exists(socket):
                break
            weston.kill()
            weston.wait()
        else:
            self.fail("weston did not start")
        self.addCleanup(lambda: (weston.terminate(), weston.wait()))
        self.env["WAYLAND_DISPLAY"] = "wayland-korvane"
        folder = os.path.join(self.root, b"run")
        os.mkdir(folder)
        self.exe = os.path.join(folder, b"korvane")
        shutil.copy2(EXECUTABLE, self.exe)
        self.ini = os.path.join(folder, b"korvane.ini")
        with open(self.ini, "w") as file:
            file.write("[frmMain]\nAppPositionX=400\nAppPositionY=250\n")

    def run_and_end(self, env, *arguments):
        process = subprocess.Popen([self.exe, *arguments], env=env, cwd=self.root, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        wait_for(lambda: catches_sigterm(process.pid) or process.poll() is not None, timeout=PROGRESS_BOUND,
                 what="the event loop")
        return process

    def placement(self):
        saved = read_bytes(self.ini).decode()
        self.assertEqual(len(re.findall(r"^\w+=", saved, re.M)), 8, saved)
        return [int(re.search(r"^%s=(-?\d+)$" % key, saved, re.M).group(1)) for key in ("AppPositionX", "AppPositionY")]

    def test_wayland_alone_keeps_the_place_it_cannot_measure(self):
        process = self.run_and_end(self.env)
        process.terminate()
        _, errors = process.communicate(timeout=PROGRESS_BOUND)
        self.assertEqual(process.returncode, 0, errors)
        self.assertEqual(self.placement(), [400, 250])

    def test_with_an_x_server_at_hand_the_program_runs_on_x(self):
        display = start_xvfb(self)
        env = dict(self.env, DISPLAY=display)
        # Other arguments leave the choice of X; a platform chosen on the
        # command line, in either spelling, is the user's.
        for arguments, on_x in (((), True), (("-style", "fusion"), True), (("-platform", "wayland"), False),
                                (("-platform=wayland",), False), (("--platform", "wayland"), False),
                                (("--platform=wayland",), False)):
            process = self.run_and_end(env, *arguments)
            def window_on_x():
                return bool(subprocess.run(["xdotool", "search", "--name", "^frmMain$"], env=env,
                                           capture_output=True, text=True).stdout.strip())
            # The window reaches the X server some time after the event loop
            # starts; a program on Wayland never puts one there.
            if on_x:
                wait_for(window_on_x, timeout=PROGRESS_BOUND, what="the window on X")
            else:
                self.assertFalse(window_on_x(), arguments)
            process.terminate()
            self.assertEqual(process.wait(timeout=PROGRESS_BOUND), 0, arguments)
        self.assertEqual(self.placement(), [400, 250])

def keep_the_machine_busy():
    """Keeps every core busy twice over while the suite runs, as on a
    machine where other work runs too. The loops die with the suite, even
    when it is killed."""
    def die_with_parent():
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    for _ in range(2 * (os.cpu_count() or 1)):
        subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=die_with_parent)


if __name__ == "__main__":
    EXECUTABLE = sys.argv.pop(1).encode()
    APP_ID = sys.argv.pop(1)
    VERSION = sys.argv.pop(1)
    if "--busy" in sys.argv:
        sys.argv.remove("--busy")
        keep_the_machine_busy()
    main()
