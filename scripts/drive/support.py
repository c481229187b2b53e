# SPDX-License-Identifier: MIT

"""What the Python tests (process, package, end-to-end), the benchmarks and
the scripts share: waiting for a condition, dropping to another user,
ending the program as a session does, the places in its windows, and a
test runner whose skips CTest reports as skips."""

import glob
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

# The user an ordinary user's run drops to when the tests run as root.
NOBODY = 65534

# The exit status that CTest reads as "skipped" (SKIP_RETURN_CODE).
SKIPPED = 77

# How long a wait on the program's own progress (its event loop reached, its
# exit after SIGTERM) may take before it counts as a hang. The waits end as
# soon as the program gets there; this bound is for a machine whose every
# core is busy, under strace.
PROGRESS_BOUND = 120.0

# Entries of the main window's menu bar, by a point inside each in Tahoma
# and in DejaVu Sans (where Tahoma is not installed).
MENU_VIEW, MENU_CONFIGURATION, MENU_HELP = 56, 120, 176

# Where the main window's controls are (centres, in its designed client area).
ED_TEXT = (196, 19)
BTN_COMPRESS = (497, 20)
ED_COMPRESSED = (299, 59)
ED_HEX = (299, 131)
ED_UNCOMPRESSED = (196, 171)
BTN_UNCOMPRESS = (497, 170)

# The two fixed dialogs: the menu entry that opens each, its title, and the
# button that closes it (Cancel, OK) in its client area.
DIALOGS = ((MENU_CONFIGURATION, "Settings", (296, 232)), (MENU_HELP, "About", (148, 192)))


def program_lines(text):
    """The lines of what the program printed, without the one that says, as
    root, how many variables of the environment it did not keep (the test
    environment always has some)."""
    if isinstance(text, bytes):
        return [line for line in text.splitlines() if not line.startswith(b"korvane: running as root, ")]
    return [line for line in text.splitlines() if not line.startswith("korvane: running as root, ")]


def wait_for(condition, timeout=5.0, what="condition", interval=0.02):
    """Polls condition() until it returns something true, which it returns,
    or fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def start_xvfb(test):
    """Starts a virtual X server on a free display for test (a TestCase),
    which stops it at its end; returns the display's name (":1")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    test.addCleanup(lambda: (xvfb.terminate(), xvfb.wait()))
    if not number:
        raise RuntimeError("Xvfb did not start")
    return ":" + number


def runtime_folder(parent, owner=None):
    """A runtime folder (XDG_RUNTIME_DIR) in parent for the user owner (this
    one by default): its own and of mode 0700, as XDG asks, so that Qt makes
    none of its own in /tmp."""
    path = os.path.join(parent, b"runtime" if isinstance(parent, bytes) else "runtime")
    os.mkdir(path, 0o700)
    if owner is not None and owner != os.geteuid():
        os.chown(path, owner, owner)
    return path


def drop_to_nobody():
    """For preexec_fn: the child runs as the user nobody, without groups."""
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def read_bytes(path):
    """The file's bytes, or nothing when it is missing."""
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return b""


def catches_sigterm(pid):
    """Whether the process has its handler for SIGTERM, which the program sets
    just before its event loop starts."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    except (FileNotFoundError, ProcessLookupError):
        pass  # ended, or ending: its /proc entry goes as it is read
    return False


def end_session(process):
    """Waits for the program's event loop, ends it with SIGTERM as a session
    does, and returns its exit status."""
    wait_for(lambda: catches_sigterm(process.pid) or process.poll() is not None, timeout=PROGRESS_BOUND,
             what="the event loop")
    process.terminate()
    return process.wait(timeout=PROGRESS_BOUND)


def end_group(process):
    """Kills what is left of the process group that process leads (started
    with start_new_session=True): a traced program dies with its tracer."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def end_wine(env):
    """Ends the Wine server of the prefix that env names, and takes away the
    folder in /tmp where it kept its socket (named after the prefix's device
    and inode), so that a prefix of a test's own leaves nothing behind."""
    prefix = env["WINEPREFIX"]
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
    if not os.path.exists(prefix):
        return
    status = os.stat(prefix)
    for folder in glob.glob(os.path.join("/tmp", "wine-*", "server-%x-%x" % (status.st_dev, status.st_ino))):
        shutil.rmtree(folder, ignore_errors=True)
        try:
            os.rmdir(os.path.dirname(folder))
        except OSError:
            pass


def main():
    """Runs the module's tests. Exits with 1 on a failure, with SKIPPED when
    every test that was asked for was skipped, and 0 otherwise; each skip is
    printed with its reason on a line starting "SKIPPED", which `make test`
    lists at its end."""
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    for test, reason in result.skipped:
        print("SKIPPED %s: %s" % (test.id(), reason))
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(SKIPPED)
    sys.exit(0)
