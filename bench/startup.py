#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Start-up as a user meets it: from launching the process until its main
window is mapped on an X server (Xvfb with openbox), for korvane and for the
least Qt Widgets program (one QMainWindow with one QLineEdit), several runs
each; medians compared, and the peak resident memory of both. The windows are
closed again by the script, and nothing is left running. With --wine
RUN_IN_WINE, the two are Windows executables started under Wine through the
Windows build's runner, in a Wine prefix of the run's own, from a copy of the
folder that holds the Windows program as the zip has it (its DLLs, plugins
and qt.conf), with the floor beside it; their memory is Wine's and is not
compared."""

import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

from drive.desktop import Desktop, wait_for
from drive.support import end_wine

RUNS = int(os.environ.get("STARTUP_RUNS", "9"))
TARGET = 1.3
AIM = 1.15


def peak_kilobytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def named(window, title):
    try:
        return window.get_wm_name() == title
    except Exception:  # gone already
        return False


def launch_once(desktop, executable, title, folder, launcher=()):
    x = display.Display(desktop.env["DISPLAY"])
    root = x.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    x.sync()
    started = time.perf_counter()
    process = subprocess.Popen(list(launcher) + [executable], cwd=folder, env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        mapped = None
        framed = not launcher
        deadline = started + 60
        while mapped is None:
            if not x.pending_events():
                select.select([x.fileno()], [], [], max(0.0, deadline - time.perf_counter()))
                if time.perf_counter() > deadline:
                    raise RuntimeError(title + " never mapped a window")
                if not x.pending_events():
                    continue
            event = x.next_event()
            # Wine maps windows of its own first: under Wine, the frame
            # mapped after the window manager took the program's window.
            if event.type == X.ReparentNotify and named(event.window, title):
                framed = True
            elif event.type == X.MapNotify and event.event == root and framed:
                mapped = time.perf_counter()
        wait_for(lambda: desktop.windows(title), timeout=20, what=title)
        time.sleep(0.5)  # let it paint, so that its memory has settled
        memory = peak_kilobytes(process.pid)
        desktop.run("wmctrl", "-c", title, check=True)
        process.wait(timeout=10)
        return mapped - started, memory
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        x.close()


def main(korvane, floor, launcher=()):
    desktop = Desktop()
    folder = tempfile.mkdtemp(prefix="korvane-startup-")
    try:
        if launcher:
            desktop.env.update(WINEPREFIX=os.path.join(folder, "wine-prefix"), LC_ALL="C.UTF-8")
            subprocess.run(list(launcher) + ["cmd", "/c", "exit"], env=desktop.env, capture_output=True, timeout=300)
            # Both load what the zip's folder holds, and nothing else.
            shipped = os.path.join(folder, "shipped")
            shutil.copytree(os.path.dirname(os.path.abspath(korvane)), shipped)
            program = os.path.join(shipped, os.path.basename(korvane))
            floor = shutil.copy2(floor, shipped)
        else:
            # Neither starts a session bus of its own: the program stays off
            # an absent one, and Qt's accessibility bridge would make the
            # floor start one (dbus-launch, dbus-daemon) on every run.
            desktop.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
            floor = os.path.abspath(floor)
            program = os.path.join(folder, os.path.basename(korvane))
            shutil.copy2(korvane, program)
        results = {"korvane": [], "floor": []}
        launch_once(desktop, floor, "floor", folder, launcher)  # warms the file cache for both
        launch_once(desktop, program, "frmMain", folder, launcher)
        for _ in range(RUNS):
            results["korvane"].append(launch_once(desktop, program, "frmMain", folder, launcher))
            results["floor"].append(launch_once(desktop, floor, "floor", folder, launcher))
    finally:
        if launcher:
            end_wine(desktop.env)
        desktop.stop()
        shutil.rmtree(folder, ignore_errors=True)

    def median(name, index):
        return statistics.median(run[index] for run in results[name])

    time_ratio = median("korvane", 0) / median("floor", 0)
    memory_ratio = median("korvane", 1) / median("floor", 1)
    print("start-up until the window is mapped, median of %d runs%s:" % (RUNS, " under Wine" if launcher else ""))
    print("  korvane %7.1f ms   floor %7.1f ms   ratio %.2f (target <= %.1f, aim <= %.2f) %s"
          % (1000 * median("korvane", 0), 1000 * median("floor", 0), time_ratio, TARGET, AIM,
             "MISSED" if time_ratio > TARGET else "above the aim" if time_ratio > AIM else ""))
    if launcher:
        return
    print("  peak resident memory: korvane %d kB   floor %d kB   ratio %.2f (target <= %.1f) %s"
          % (median("korvane", 1), median("floor", 1), memory_ratio, TARGET,
             "" if memory_ratio <= TARGET else "MISSED"))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    wine = ()
    if len(arguments) == 4 and arguments[2] == "--wine":
        wine = (os.path.abspath(arguments[3]),)
    elif len(arguments) != 2:
        sys.exit("usage: startup.py KORVANE_EXECUTABLE FLOOR_EXECUTABLE [--wine RUN_IN_WINE]")
    main(arguments[0], arguments[1], wine)
