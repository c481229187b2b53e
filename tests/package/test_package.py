# SPDX-License-Identifier: MIT

"""The desktop metadata and the Debian package: the desktop entry and the
AppStream metainfo pass their validators without a warning, the package
passes lintian without an error, and the program installed from it into a
scratch root starts and ends cleanly."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from drive.support import NOBODY, drop_to_nobody, end_session, main, program_lines, runtime_folder

BUILD = ""
APP_ID = "org.example.korvane"


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


class Metadata(unittest.TestCase):
    def validate(self, desktop, metainfo):
        result = run("desktop-file-validate", desktop)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""), desktop)
        result = run("appstreamcli", "validate", "--no-net", "--strict", metainfo)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_desktop_entry_and_metainfo_validate(self):
        self.validate(os.path.join(BUILD, "packaging", APP_ID + ".desktop"),
                      os.path.join(BUILD, "packaging", APP_ID + ".metainfo.xml"))


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = run("cpack", "-G", "DEB", cwd=BUILD)
        if result.returncode != 0:
            raise AssertionError("cpack failed: " + result.stdout + result.stderr)
        cls.deb = sorted(glob.glob(os.path.join(BUILD, "korvane_*.deb")), key=os.path.getmtime)[-1]
        cls.root = tempfile.mkdtemp(prefix="korvane-package-")
        os.chmod(cls.root, 0o755)  # reached by an ordinary user as well
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_lintian_finds_no_error_and_the_build_is_hardened(self):
        # lintian leaves files in its temporary folder: one of the test's own.
        scratch = tempfile.mkdtemp(prefix="korvane-lintian-")
        self.addCleanup(shutil.rmtree, scratch, True)
        result = run("lintian", "-I", "--pedantic", "--tag-display-limit", "0", self.deb,
                     env=dict(os.environ, TMPDIR=scratch))
        lines = result.stdout.splitlines()
        self.assertEqual([line for line in lines if line.startswith("E:")], [])
        self.assertEqual([line for line in lines if "hardening-" in line or "unneeded-section" in line], [])

    def test_depends_come_from_the_libraries(self):
        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        for package in ("libqt6widgets6", "zlib1g", "libc6", "qt6-qpa-plugins"):
            self.assertIn(package, depends)
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Recommends").stdout.strip(),
                         "xdg-utils, fonts-wine, fonts-liberation2")

    def test_installed_files(self):
        share = os.path.join(self.root, "usr", "share")
        expected = ["applications/%s.desktop" % APP_ID, "metainfo/%s.metainfo.xml" % APP_ID,
                    "icons/hicolor/scalable/apps/%s.svg" % APP_ID, "man/man1/korvane.1.gz",
                    "doc/korvane/copyright", "doc/korvane/changelog.gz"]
        expected += ["icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in (16, 32, 48, 64, 128, 256)]
        for path in expected:
            self.assertTrue(os.path.isfile(os.path.join(share, path)), path)
        Metadata.validate(self, os.path.join(share, expected[0]), os.path.join(share, expected[1]))

    def run_installed(self, home, as_nobody=False):
        """Starts the installed program as a user whose home is home, and ends it as a session does."""
        exe = os.path.join(self.root, "usr", "bin", "korvane")
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        runtime = tempfile.mkdtemp(prefix="korvane-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        os.chmod(runtime, 0o755)
        env.update(QT_QPA_PLATFORM="offscreen", HOME=home,
                   XDG_RUNTIME_DIR=runtime_folder(runtime, NOBODY if as_nobody else None))
        process = subprocess.Popen([exe], env=env, cwd=home, preexec_fn=drop_to_nobody if as_nobody else None,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        self.assertEqual(end_session(process), 0)
        errors = "\n".join(program_lines(process.stderr.read()))
        self.assertNotIn("korvane:", errors)

    def home(self, owner):
        home = tempfile.mkdtemp(prefix="korvane-home-")
        self.addCleanup(shutil.rmtree, home, True)
        os.chmod(home, 0o755)
        os.chown(home, owner, owner)
        return home

    def test_the_installed_program_keeps_each_users_files_in_their_home(self):
        exe = os.path.join(self.root, "usr", "bin", "korvane")
        self.assertEqual(run(exe, "--version").stdout, "korvane %s\n" % VERSION)
        if os.geteuid() != 0:
            self.run_installed(self.home(os.geteuid()))
            return
        # Root first, then an ordinary user, whose options survive.
        self.run_installed(self.home(0))
        user_home = self.home(NOBODY)
        config = os.path.join(user_home, ".config", "korvane")
        os.makedirs(config)
        with open(os.path.join(config, "korvane.ini"), "w") as file:
            file.write("[Logging]\nMaxUiLogLines=200\n")
        for top, folders, files in os.walk(os.path.join(user_home, ".config")):
            for name in [top] + [os.path.join(top, n) for n in files]:
                os.chown(name, NOBODY, NOBODY)
        self.run_installed(user_home, as_nobody=True)
        with open(os.path.join(config, "korvane.ini")) as file:
            saved = file.read()
        self.assertIn("MaxUiLogLines=200\n", saved)
        self.assertIn("AppPositionX=", saved)
        self.assertEqual(os.listdir(os.path.dirname(exe)), ["korvane"], "a file beside the installed executable")


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    APP_ID = sys.argv.pop(1)
    VERSION = sys.argv.pop(1)
    main()
