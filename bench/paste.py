#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""A huge paste as a user meets it, on Xvfb with openbox: 100 MB on the
clipboard, in either form of UTF-8 text, pasted into the text to compress.
Measured: how long the paste takes from the key press until the box that
says what was taken is mapped (keys and map seen on the X server itself, so
that no helper program's start counts), how fast the window answers
afterwards (the window manager's _NET_WM_PING, answered by the event loop),
its peak resident memory over its idle figure, and the processor time that
the focused edit at its bound uses while idle."""

import os
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from drive.desktop import Desktop, Program, wait_for

PASTE_BYTES = int(os.environ.get("PASTE_BYTES", str(100 * 1000 * 1000)))
ED_TEXT = (196, 19)


def status_kilobytes(pid, key):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def ping_milliseconds(x, window):
    """Round trip of one _NET_WM_PING through the program's event loop."""
    root = x.screen().root
    protocols, ping = x.intern_atom("WM_PROTOCOLS"), x.intern_atom("_NET_WM_PING")
    stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
    message = xevent.ClientMessage(window=x.create_resource_object("window", window), client_type=protocols,
                                   data=(32, [ping, stamp, window, 0, 0]))
    started = time.perf_counter()
    x.create_resource_object("window", window).send_event(message)
    x.flush()
    while time.perf_counter() - started < 5:
        while x.pending_events():
            reply = x.next_event()
            if reply.type == X.ClientMessage and reply.data[1][1] == stamp:
                return 1000 * (time.perf_counter() - started)
        time.sleep(0.001)
    return float("inf")


def paste_until_mapped(x):
    """Ctrl+V through XTEST; seconds until the server maps a new window."""
    control = x.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    v = x.keysym_to_keycode(XK.string_to_keysym("v"))
    while x.pending_events():
        x.next_event()
    started = time.perf_counter()
    for kind, code in ((X.KeyPress, control), (X.KeyPress, v), (X.KeyRelease, v), (X.KeyRelease, control)):
        xtest.fake_input(x, kind, code)
    x.flush()
    while time.perf_counter() - started < 120:
        while x.pending_events():
            if x.next_event().type == X.MapNotify:
                return time.perf_counter() - started
        time.sleep(0.0005)
    return float("inf")


def measure(korvane, target):
    desktop = Desktop()
    try:
        program = Program(desktop, korvane)
        pid = program.process.pid
        x = display.Display(desktop.env["DISPLAY"])
        x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        time.sleep(1)
        idle = status_kilobytes(pid, "VmRSS")

        desktop.set_clipboard("7" * PASTE_BYTES, target)
        program.click(*ED_TEXT)
        desktop.keys("ctrl+a")
        time.sleep(0.5)
        pasted = paste_until_mapped(x)
        box = desktop.window("korvane", timeout=120)
        desktop.keys("Return")
        wait_for(lambda: box not in desktop.windows("korvane"), what="the box to close")
        desktop.stop_clipboard()

        time.sleep(0.5)  # the repaint after the box has closed
        pings = [ping_milliseconds(x, program.main) for _ in range(20)]
        peak = status_kilobytes(pid, "VmHWM")
        before = cpu_seconds(pid)
        time.sleep(10)
        idle_cpu = 100 * (cpu_seconds(pid) - before) / 10
        program.close(timeout=10)
        program.kill()
    finally:
        desktop.stop()

    print("paste of %d MB into the text to compress, offered as %s:" % (PASTE_BYTES // 1000000, target))
    print("  until the box says what was taken: %.0f ms (target <= 100) %s"
          % (1000 * pasted, "" if pasted <= 0.1 else "MISSED"))
    print("  window answers afterwards within %.1f ms (worst of 20 pings; target <= 100) %s"
          % (max(pings), "" if max(pings) <= 100 else "MISSED"))
    print("  peak resident memory +%.1f MB over idle (target <= 16) %s"
          % ((peak - idle) / 1024, "" if peak - idle <= 16 * 1024 else "MISSED"))
    print("  focused edit at its bound, idle: %.1f %% of a core (target < 2) %s"
          % (idle_cpu, "" if idle_cpu < 2 else "MISSED"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: paste.py KORVANE_EXECUTABLE")
    # The two forms of UTF-8 text that X11 programs offer.
    for target in ("UTF8_STRING", "text/plain;charset=utf-8"):
        measure(sys.argv[1], target)
