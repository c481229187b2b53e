#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Writes the notices of a Qt build: what third-party code the built
libraries and plugins hold, and where the exact Qt source comes from.

usage: qt-notices.py SOURCE BUILD OUT VERSION

SOURCE is the unpacked qt6-base source, BUILD its Ninja build folder after
the build, OUT the folder to write into, VERSION the Debian source
package's version. Qt's attribution files (qt_attribution.json) say which
files each third-party part covers; a part is noted when a file it covers
went into one of the DLLs and plugins that Korvane ships (SHIPPED), as
Ninja's record of their objects' sources and headers tells. Into OUT:
Qt-third-party.txt, and Qt-source.txt."""

import json
import os
import subprocess
import sys

# Folders whose attributions are of tools, tests and examples, none of which
# is in a built library.
NOT_BUILT = ("tests", "util", "cmake", "examples", "doc", "coin")

# What the zip and the installer hold of Qt, as the build names them: Core,
# Gui and Widgets, the Windows platform plugin, and the native-looking style
# (named anew in Qt 6.8).
SHIPPED = ("bin/Qt6Core.dll", "bin/Qt6Gui.dll", "bin/Qt6Widgets.dll", "plugins/platforms/qwindows.dll",
           "plugins/styles/qwindowsvistastyle.dll", "plugins/styles/qmodernwindowsstyle.dll")


def text(value, between=" "):
    """A field as text: Qt 6.8 writes some fields as lists of lines."""
    if isinstance(value, list):
        return between.join(str(item) for item in value)
    return str(value) if value is not None else ""


def ninja(build, *arguments):
    return subprocess.run(["ninja", "-C", build, "-t", *arguments], capture_output=True, text=True,
                          check=True).stdout.splitlines()


def built_files(build):
    """Every file (source or header) that an object of a shipped DLL or
    plugin was made from, static libraries linked into them included."""
    shipped = [target for target in SHIPPED if os.path.exists(os.path.join(build, target))]
    if len(shipped) < 5:
        sys.exit("qt-notices: the build lacks some of " + ", ".join(SHIPPED))
    inputs = set(ninja(build, "inputs", *shipped))
    objects = sorted(name for name in inputs if name.endswith((".obj", ".o")))
    files = {os.path.realpath(os.path.join(build, name)) for name in inputs}
    for line in ninja(build, "deps", *objects):
        if line.startswith("    "):
            files.add(os.path.realpath(os.path.join(build, line.strip())))
    return files


def attributions(source):
    """Each entry of each attribution file, with the folder it is in."""
    for top, folders, names in os.walk(source):
        if os.path.relpath(top, source).split(os.sep)[0] in NOT_BUILT:
            folders[:] = []
            continue
        folders.sort()
        if "qt_attribution.json" in names:
            with open(os.path.join(top, "qt_attribution.json"), encoding="utf-8") as file:
                # Qt's files hold line breaks inside strings.
                parsed = json.loads(file.read(), strict=False)
            for entry in parsed if isinstance(parsed, list) else [parsed]:
                yield top, entry


def covered(folder, entry):
    """The files an entry speaks for: its Files, or its Path, a file or
    everything below a folder."""
    base = os.path.join(folder, entry.get("Path", ""))
    if os.path.isfile(base):
        return {os.path.realpath(base)}
    if entry.get("Files"):
        names = entry["Files"] if isinstance(entry["Files"], list) else text(entry["Files"]).split()
        return {os.path.realpath(os.path.join(base, name)) for name in names}
    found = set()
    for top, _, names in os.walk(base):
        found.update(os.path.realpath(os.path.join(top, name)) for name in names)
    return found


def licence_texts(folder, entry):
    files = entry.get("LicenseFiles") or entry.get("LicenseFile") or []
    if not isinstance(files, list):
        files = text(files).split()
    texts = []
    for name in files:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as file:
                texts.append(file.read().strip())
    return texts


def main(source, build, out, version):
    used = built_files(build)
    parts = []
    for folder, entry in attributions(source):
        if covered(folder, entry) & used:
            parts.append((text(entry.get("Name", entry.get("Id", "?"))), folder, entry))
    if not parts:
        sys.exit("qt-notices: no third-party part found in the build")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "Qt-third-party.txt"), "w", encoding="utf-8") as notes:
        notes.write("Third-party code in the Qt DLLs and plugins that Korvane ships, as Qt's\n"
                    "attribution files name it. Each part's licence follows its copyright.\n")
        for name, folder, entry in sorted(parts, key=lambda part: part[0].lower()):
            release = text(entry.get("Version"))
            notes.write("\n" + "=" * 76 + "\n%s%s\n" % (name, " " + release if release else ""))
            for key in ("QtUsage", "Homepage", "License"):
                if entry.get(key):
                    notes.write("%s: %s\n" % ({"QtUsage": "Used", "Homepage": "Home page"}.get(key, key),
                                              " ".join(text(entry[key]).split())))
            if entry.get("Copyright"):
                notes.write("\n" + text(entry["Copyright"], "\n").strip() + "\n")
            for licence in licence_texts(folder, entry):
                notes.write("\n" + licence + "\n")
    with open(os.path.join(out, "Qt-source.txt"), "w", encoding="utf-8") as notes:
        notes.write(
            "The Qt libraries and plugins here (Qt Base: Core, Gui, Widgets and the\n"
            "Windows platform and style plugins) are Qt %s, licensed under the GNU\n"
            "Lesser General Public License version 3 (Qt-LGPL-3.txt, which builds on\n"
            "GPL-3.txt). They were built, unchanged but for Debian's own patches, from\n"
            "Debian's source package qt6-base, version %s, which can be had:\n"
            "\n"
            "  - on Debian: apt-get source qt6-base=%s\n"
            "  - from the archive of every Debian package ever published:\n"
            "    https://snapshot.debian.org/package/qt6-base/%s/\n"
            "\n"
            "with MinGW-w64 for Windows x64 by build-qt-windows.sh, with the CMake\n"
            "toolchain mingw-w64.cmake and the helpers cache-lock.sh and\n"
            "qt-notices.py, all in this folder (sh build-qt-windows.sh on Debian\n"
            "with Qt %s builds them again). The program links them\n"
            "as DLLs: any build of the same Qt version with the same options can take\n"
            "their place.\n" % (version.split("+")[0], version, version, version, version.split("+")[0]))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
