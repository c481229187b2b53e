# SPDX-License-Identifier: MIT

"""A real X display for the end-to-end tests, the benchmarks and the
screenshots: Xvfb on a free display number with openbox as its window
manager, and the korvane program driven on it through xdotool, wmctrl,
xprop, xwininfo and xclip, as a user drives it."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

from drive.support import NOBODY, drop_to_nobody, runtime_folder, wait_for

SCREEN = (1024, 768)


class Desktop:
    """Xvfb and openbox, started and stopped by the tests themselves."""

    def __init__(self, monitors=None, manager=("openbox",)):
        """monitors: (left, top, width, height) of each monitor, the primary
        one first, on one X screen that holds them all; one of SCREEN's size
        when not given. manager: the window manager's command."""
        self.home = tempfile.mkdtemp(prefix="korvane-e2e-")
        monitors = monitors or [(0, 0) + SCREEN]
        size = (max(m[0] + m[2] for m in monitors), max(m[1] + m[3] for m in monitors))
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_RUNTIME_DIR=self.home, QT_QPA_PLATFORM="xcb", LC_ALL="C")
        self.env.pop("WAYLAND_DISPLAY", None)
        if len(monitors) > 1:
            # Monitors of RandR 1.5, as a desktop with several monitors has;
            # the first takes the server's one output, and so is the primary one.
            for number, (left, top, width, height) in enumerate(monitors):
                self.run("xrandr", "--setmonitor", "monitor%d" % number,
                         "%d/%dx%d/%d+%d+%d" % (width, width // 4, height, height // 4, left, top),
                         "screen" if number == 0 else "none", check=True)
        self.openbox = subprocess.Popen(list(manager), env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run("xprop", "-root",
                                                                         "_NET_SUPPORTING_WM_CHECK"),
                 what=manager[0])

    def start_accessibility(self):
        """A session bus with the AT-SPI bus on it, which the programs started
        afterwards report their accessibility trees to."""
        if getattr(self, "bus", None):
            return
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.atspi = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def accessibility_tree(self, application):
        return self._ask_accessibility("atspi_tree.py", application)

    def accessible_texts(self, application):
        """What a screen reader is told of every text field (atspi_probe.py)."""
        return self._ask_accessibility("atspi_probe.py", application, "texts")

    def press_link(self, application):
        """Presses the first link through AT-SPI; gives its actions' names."""
        return self._ask_accessibility("atspi_probe.py", application, "press-link")

    def _ask_accessibility(self, script, *args):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), script)
        try:
            result = subprocess.run(["/usr/bin/python3", script, *args], env=self.env, capture_output=True,
                                    text=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not answer the screen reader's questions") from None
        if result.returncode != 0:
            raise AssertionError("asking through AT-SPI failed: " + result.stderr.strip())
        return json.loads(result.stdout)

    def watch_values(self, application, seconds):
        """Starts listening for a value change of a drop-down list; the
        function returned waits for it (seconds at most) and gives what was
        seen."""
        return self._watch(application, "values", seconds)

    def watch_edits(self, application, seconds):
        """Starts listening for the caret's moves in text fields and what is
        typed into them; the function returned waits for an insertion and
        the caret's move after it (seconds at most) and gives what was
        seen."""
        return self._watch(application, "edits", seconds)

    def watch_menus(self, application, seconds):
        """Starts listening for the menu bar's entries taking the focus; the
        function returned waits for two (seconds at most) and gives their
        names."""
        return self._watch(application, "menus", seconds)

    def watch_focus(self, application, seconds):
        """Starts listening for the focus and the selection of text fields;
        the function returned waits for a field's focus (seconds at most)
        and a second after it, and gives what was seen."""
        return self._watch(application, "focus", seconds)

    def _watch(self, application, mode, seconds):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
        watcher = subprocess.Popen(["/usr/bin/python3", script, application, mode, str(seconds)], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if watcher.stdout.readline().strip() != "listening":
            watcher.kill()
            raise AssertionError("listening through AT-SPI failed: " + watcher.communicate()[1].strip())

        def seen():
            out, err = watcher.communicate(timeout=seconds + 30)
            if watcher.returncode != 0:
                raise AssertionError("listening through AT-SPI failed: " + err.strip())
            return json.loads(out)
        return seen

    def stop(self):
        self.stop_clipboard()
        for process in (getattr(self, "atspi", None), getattr(self, "bus", None), self.openbox, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def run(self, *command, check=False):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(command), result.stderr.strip()))
        return result.stdout

    def windows(self, name):
        """Ids of the visible windows whose title is name."""
        return [int(w) for w in self.run("xdotool", "search", "--onlyvisible", "--name",
                                         "^%s$" % re.escape(name)).split()]

    def window(self, name, timeout=5.0):
        return wait_for(lambda: (self.windows(name) or [None])[0], timeout, "window " + name)

    def client(self, window):
        """Left, top, width and height of a window's client area on screen."""
        info = self.run("xwininfo", "-id", str(window))
        field = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame(self, window):
        """Left, top, width and height of a window's outer frame."""
        x, y, width, height = self.client(window)
        extents = self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
        match = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", extents)
        left, right, top, bottom = (int(v) for v in match.groups()) if match else (0, 0, 0, 0)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def stacking(self):
        """Ids of the managed windows from the bottom of the stack to its top."""
        text = self.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", text)]

    def icons(self, window):
        """The window's icons as it hands them to the window system
        (_NET_WM_ICON): {(width, height): [ARGB, ...]}."""
        text = self.run("xprop", "-len", "100000000", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                        "_NET_WM_ICON")
        values = [int(v) for v in text.split("=", 1)[1].split(",")] if "=" in text else []
        icons = {}
        while len(values) >= 2:
            width, height = values[0], values[1]
            icons[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        return icons

    def states(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.run("xprop", "-id", str(window), "_NET_WM_STATE")))

    def pointer(self):
        location = self.run("xdotool", "getmouselocation")
        return tuple(int(v) for v in re.search(r"x:(-?\d+) y:(-?\d+)", location).groups())

    def move_pointer(self, x, y):
        # xdotool's --sync waits for a motion, and there is none when the
        # pointer is there already.
        if self.pointer() != (x, y):
            self.run("xdotool", "mousemove", "--sync", str(x), str(y), check=True)

    # Input reaches the program in the order it was sent: no step waits for
    # the program, only what reads its effects through another way (window
    # lists, the clipboard, files) waits for them.
    def click(self, window, x, y, button=1):
        """A real mouse click at a point of a window's client area."""
        left, top, _, _ = self.client(window)
        self.move_pointer(left + x, top + y)
        self.run("xdotool", "click", str(button), check=True)

    def keys(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys, check=True)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "10", text, check=True)

    def clipboard(self):
        return self.run("xclip", "-o", "-selection", "clipboard")

    def copied(self, keys=("ctrl+c",), attempts=1):
        """What the program puts on the clipboard when sent keys: the
        clipboard holds a mark of the test's own until it takes over. Keys
        that may be lost (a copy is harmless to repeat) are sent up to
        attempts times."""
        mark = "(nothing copied yet %f)" % time.monotonic()
        self.set_clipboard(mark)
        for attempt in range(attempts, 0, -1):
            self.keys(*keys)
            try:
                return wait_for(lambda: (lambda text: text if text != mark else None)(self.clipboard()),
                                timeout=10 if attempt == 1 else 3, what="the program to copy")
            except AssertionError:
                if attempt == 1:
                    raise

    def set_clipboard(self, text, target=None, selection="clipboard"):
        """Puts text on the clipboard (or the primary selection), served by
        xclip (as target, when given) until the next owner takes over."""
        self.stop_clipboard()
        # In the foreground (-quiet), so that stop_clipboard ends it.
        self.clipboard_owner = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", selection]
                                                + (["-t", target] if target else []), env=self.env,
                                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL)
        self.clipboard_owner.stdin.write(text.encode())
        self.clipboard_owner.stdin.close()
        wait_for(lambda: self.run("xclip", "-o", "-selection", selection, *(["-t", target] if target else []))
                 == text, what="the " + selection)

    def stop_clipboard(self):
        owner = getattr(self, "clipboard_owner", None)
        if owner and owner.poll() is None:
            owner.kill()
            owner.wait()


class Program:
    """A copy of korvane in a folder of its own, so that its INI and log files are its own."""

    def __init__(self, desktop, executable, ini=None, path_dir=None, installed=None, scale=1):
        """installed: an InstalledCopy to run instead of a portable copy;
        scale: Qt's scale factor, by which every place in a window grows."""
        self.desktop = desktop
        self.scale = scale
        env = dict(desktop.env)
        if scale != 1:
            env["QT_SCALE_FACTOR"] = str(scale)
        run_as = None
        if installed:
            self.folder, self.exe = None, installed.exe
            self.ini, self.log = installed.ini, installed.log
            env.update(installed.env)
            run_as = installed.drop_privileges
        else:
            self.folder = tempfile.mkdtemp(prefix="korvane-run-")
            self.exe = os.path.join(self.folder, "korvane")
            shutil.copy2(executable, self.exe)
            self.ini = os.path.join(self.folder, "korvane.ini")
            self.log = os.path.join(self.folder, "korvane.log")
            if ini is not None:
                with open(self.ini, "w") as file:
                    file.write(ini)
        if path_dir:
            env["PATH"] = path_dir + os.pathsep + env.get("PATH", "")
        self.process = subprocess.Popen([self.exe], cwd=self.folder or "/", env=env, preexec_fn=run_as,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = desktop.window("frmMain", timeout=10)
        # The window manager has framed the window once it reports its frame,
        # and placed it once the frame stays where it is.
        wait_for(lambda: "_NET_FRAME_EXTENTS" in desktop.run("xprop", "-id", str(self.main),
                                                               "_NET_FRAME_EXTENTS"), what="frame")
        self.settled(self.main)

    def settled(self, window, timeout=3.0):
        """Waits until the window's frame is the same on three looks 30 ms
        apart, and returns it."""
        looks = []

        def still():
            looks.append(self.desktop.frame(window))
            return looks[-1] if len(looks) >= 3 and looks[-1] == looks[-2] == looks[-3] else None
        return wait_for(still, timeout, what="the window to settle", interval=0.03)

    def visible_windows(self):
        return set(self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)).split())

    # Places of the main window's controls, in its client area: the menu bar
    # takes what the 218-pixel-high designed client area leaves above it.
    def menu_bar_height(self):
        return self.desktop.client(self.main)[3] - 218 * self.scale if not self.maximised() else 18 * self.scale

    def at(self, x, y):
        return x * self.scale, self.menu_bar_height() + y * self.scale

    def click(self, x, y):
        self.desktop.click(self.main, *self.at(x, y))

    def menu(self, entry_x, title):
        """Picks the one item of a drop-down of the menu bar, once the
        drop-down is up, and returns the window it opens."""
        before = self.visible_windows()
        self.desktop.click(self.main, entry_x * self.scale, 9 * self.scale)
        wait_for(lambda: self.visible_windows() - before, what="the drop-down of the menu")
        self.desktop.click(self.main, (entry_x + 10) * self.scale, (18 + 12) * self.scale)
        window = self.desktop.window(title, timeout=5)
        self.settled(window)
        return window

    def edit_text(self, x, y):
        """The text of an edit, read through the real clipboard."""
        self.click(x, y)
        # Right after a box closes, Wine may hand the first keys to the
        # window that had the box: the copy is sent again until it lands.
        return self.desktop.copied(("ctrl+a", "ctrl+c"), attempts=3)

    def maximised(self):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.desktop.states(self.main)

    def close(self, timeout=1.0):
        """Closes the main window through the window manager; returns the exit code."""
        self.desktop.run("wmctrl", "-i", "-c", hex(self.main), check=True)
        started = time.monotonic()
        code = self.process.wait(timeout=max(timeout, 5))
        return code, time.monotonic() - started

    def read(self, path):
        with open(path) as file:
            return file.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


class InstalledCopy:
    """korvane installed as a package installs it (PREFIX/bin, owned by root
    or at least not writable), run by an ordinary user with a home of its own:
    as root the runs drop to the user nobody."""

    def __init__(self, executable):
        self.root = tempfile.mkdtemp(prefix="korvane-installed-")
        os.chmod(self.root, 0o755)
        bin_dir = os.path.join(self.root, "prefix", "bin")
        os.makedirs(bin_dir)
        self.exe = os.path.join(bin_dir, "korvane")
        shutil.copy2(executable, self.exe)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        if os.geteuid() == 0:
            os.chown(self.home, NOBODY, NOBODY)
            self.drop_privileges = drop_to_nobody
        else:
            os.chmod(bin_dir, 0o555)
            self.drop_privileges = None
        self.env = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_RUNTIME_DIR": runtime_folder(self.root, NOBODY if os.geteuid() == 0 else None)}
        self.ini = os.path.join(self.home, ".config", "korvane", "korvane.ini")
        self.log = os.path.join(self.home, ".local", "state", "korvane", "korvane.log")

    def remove(self):
        os.chmod(os.path.dirname(self.exe), 0o755)
        shutil.rmtree(self.root, ignore_errors=True)
