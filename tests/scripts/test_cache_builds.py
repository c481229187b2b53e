# SPDX-License-Identifier: MIT

"""The scripts that build Qt and GoogleTest for Windows into the cache, run
with stand-ins for the tools they call (apt-get, cmake, ...), so that a
build takes a second: two builds of one cache entry at once, and a log of
the Windows configure."""

import os
import stat
import subprocess
import tempfile
import textwrap
import unittest

from drive import support

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "scripts")

# Stand-ins: apt-get unpacks an empty source, cmake's build notes its start
# and end in $STUB_LOG and holds on until $STUB_RELEASE exists, cmake's
# install puts a qt-cmake into the prefix that the configure named.
STUBS = {
    "apt-get": """
        [ "$1" = -q ] && shift
        for word; do [ "$word" = source ] && mkdir -p qt6-base-6.0.0; done
        exit 0""",
    "dpkg-query": "echo 6.0.0+dfsg-1",
    # Only the notices of the Qt build are written with it: python3 SCRIPT
    # SOURCE BUILD OUT VERSION.
    "python3": 'mkdir -p "$4" && echo notices > "$4/Qt-third-party.txt"',
    "cmake": """
        case "$1" in
        --build)
            echo start >> "$STUB_LOG"
            while [ ! -e "$STUB_RELEASE" ]; do sleep 0.05; done
            echo end >> "$STUB_LOG" ;;
        --install)
            prefix=$(cat "$2/prefix")
            mkdir -p "$prefix/bin" "$prefix/lib/cmake/GTest"
            printf '#!/bin/sh\\necho "qt-cmake $*" >&2\\n' > "$prefix/bin/qt-cmake"
            chmod +x "$prefix/bin/qt-cmake" ;;
        *)
            while [ $# -gt 0 ]; do
                case "$1" in
                -B) build=$2 ;;
                -DCMAKE_INSTALL_PREFIX=*) prefix=${1#*=} ;;
                esac
                shift
            done
            mkdir -p "$build" && echo "$prefix" > "$build/prefix" ;;
        esac""",
}
TOOLS = ("x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-windres", "ninja", "dpkg-source")


class CacheBuilds(unittest.TestCase):
    def setUp(self):
        if not os.path.exists("/usr/lib/qt6/libexec/moc") or not os.path.exists("/usr/src/googletest/CMakeLists.txt"):
            self.skipTest("needs the host's Qt tools and the GoogleTest sources (make test installs both)")
        folder = tempfile.TemporaryDirectory(prefix="korvane-cache-")
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        stubs = os.path.join(self.folder, "stubs")
        os.mkdir(stubs)
        for name, body in list(STUBS.items()) + [(tool, "exit 0") for tool in TOOLS]:
            path = os.path.join(stubs, name)
            with open(path, "w") as file:
                file.write("#!/bin/sh\n" + textwrap.dedent(body).strip() + "\n")
            os.chmod(path, stat.S_IRWXU)
        self.log = os.path.join(self.folder, "builds.log")
        self.release = os.path.join(self.folder, "release")
        self.env = dict(os.environ, PATH=stubs + os.pathsep + os.environ["PATH"],
                        KORVANE_CACHE=os.path.join(self.folder, "cache"), STUB_LOG=self.log,
                        STUB_RELEASE=self.release, QT_BUILD_JOBS="1")

    def start(self, script, name):
        """Starts script with its stderr in a file named name, returned."""
        errors = os.path.join(self.folder, name)
        with open(errors, "w") as file:
            process = subprocess.Popen(["sh", os.path.join(SCRIPTS, script)], env=self.env, text=True,
                                       stdout=subprocess.PIPE, stderr=file, start_new_session=True)
        self.addCleanup(support.end_group, process)
        return process, errors

    def test_two_builds_of_one_entry_take_turns(self):
        for script in ("build-qt-windows.sh", "build-gtest-windows.sh"):
            with self.subTest(script=script):
                for path in (self.log, self.release):
                    if os.path.exists(path):
                        os.remove(path)
                first, errors1 = self.start(script, "first.err")
                support.wait_for(lambda: support.read_bytes(self.log), timeout=60, what="the first build")
                second, errors2 = self.start(script, "second.err")
                support.wait_for(lambda: b"waiting for another build" in support.read_bytes(errors2),
                                 timeout=60, what="the second build to say it waits")
                open(self.release, "w").close()
                out1, out2 = first.communicate(timeout=60)[0], second.communicate(timeout=60)[0]
                self.assertEqual((first.returncode, second.returncode), (0, 0),
                                 support.read_bytes(errors1) + support.read_bytes(errors2))
                # The one result, on one line of its own, and one build.
                self.assertEqual(len(out1.splitlines()), 1, out1)
                self.assertEqual(out1, out2)
                self.assertTrue(os.path.isfile(os.path.join(out1.strip(), ".complete")))
                self.assertEqual(support.read_bytes(self.log), b"start\nend\n")

    def test_a_log_of_the_configure_keeps_its_beginning(self):
        open(self.release, "w").close()
        log_path = os.path.join(self.folder, "make.log")
        with open(log_path, "w") as log:
            # As `make test >log 2>&1` has it: one file, written from its start.
            log.write("before the Windows configure\n")
            log.flush()
            status = subprocess.run(["sh", os.path.join(SCRIPTS, "configure-windows.sh"),
                                     os.path.join(self.folder, "build")],
                                    env=self.env, stdout=log, stderr=log).returncode
        text = support.read_bytes(log_path).decode()
        self.assertEqual(status, 0, text)
        self.assertTrue(text.startswith("before the Windows configure\n"), text)
        self.assertIn("build-qt-windows: building Qt", text)
        self.assertIn("build-gtest-windows: building GoogleTest", text)


if __name__ == "__main__":
    support.main()
