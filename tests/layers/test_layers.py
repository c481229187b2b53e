"""The layering rule: a source folder includes only its own headers and those
of the folders below it, and links only libraries of those folders. Within
the folders, the libraries without widgets (korvane_files, korvane_log, ...)
reach neither Qt's Gui or Widgets modules nor a library with widgets
(korvane_widgets, the *_ui ones), by link or by include.

The argument lists Qt Core's include folders (as CMake has them, between
semicolons); the one that holds QtCore/ holds every Qt module's headers."""

import os
import re
import sys
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# From the bottom up, as the README's layout table lists them.
LAYERS = ["base", "files", "widgets", "codec", "log", "settings", "about", "app"]
# Above every layer: they may use any of them, and nothing uses them.
USERS = ["tests", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY = re.compile(r"\bkorvane_([a-z]+)")
QT_INCLUDE = ""
# What a library without widgets may use of Qt.
PLAIN_QT_MODULES = {"Core"}
ADD_LIBRARY = re.compile(r"add_library\((\w+)\s+(?:STATIC|OBJECT|SHARED|MODULE)?([^)]*)\)")
TARGET_SOURCES = re.compile(r"target_sources\((\w+)\s+(?:PRIVATE|PUBLIC|INTERFACE)([^)]*)\)")
TARGET_LINKS = re.compile(r"target_link_libraries\((\w+)([^)]*)\)")
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)


def sources(folder):
    for root, _, names in os.walk(os.path.join(SOURCE, folder)):
        for name in names:
            if name.endswith((".cpp", ".h", ".in")):
                yield os.path.join(root, name)


class Layers(unittest.TestCase):
    def test_includes_name_a_folder_below_or_their_own(self):
        for rank, folder in enumerate(LAYERS + USERS):
            allowed = set(LAYERS[:rank + 1]) if folder in LAYERS else set(LAYERS) | {folder}
            for path in sources(folder):
                with open(path, encoding="utf-8") as file:
                    for included in INCLUDE.findall(file.read()):
                        if included.endswith(".moc"):
                            continue
                        top = included.split("/")[0] if "/" in included else None
                        self.assertIn(top, allowed, "%s includes %s" % (os.path.relpath(path, SOURCE), included))

    def test_libraries_link_only_downwards(self):
        # Each folder's libraries are named after it (korvane_log, korvane_log_ui).
        for rank, folder in enumerate(LAYERS):
            with open(os.path.join(SOURCE, folder, "CMakeLists.txt"), encoding="utf-8") as file:
                text = file.read()
            for link in re.findall(r"target_link_libraries\(([^)]*)\)", text):
                for library in LIBRARY.findall(link):
                    if library == "build":  # the executable's own build info, in app/
                        continue
                    self.assertIn(library, LAYERS[:rank + 1], "%s links korvane_%s" % (folder, library))


def with_widgets(library):
    return library == "korvane_widgets" or library.endswith("_ui")


def libraries(folder):
    """The folder's libraries: {name: (set of its source files, its links)}.
    A source named with a CMake variable (SaveFile_${KORVANE_PLATFORM}.cpp)
    stands for each file it can name; a header goes with the source of its
    name, or, with none, to the folder's library without widgets."""
    with open(os.path.join(SOURCE, folder, "CMakeLists.txt"), encoding="utf-8") as file:
        text = re.sub(r"#.*", "", file.read())
    found = {}
    names = os.listdir(os.path.join(SOURCE, folder))
    for pattern, add in ((ADD_LIBRARY, True), (TARGET_SOURCES, False)):
        for library, listed in pattern.findall(text):
            if not add and library not in found:
                continue
            files, _ = found.setdefault(library, (set(), []))
            for source in listed.split():
                if source.startswith("${"):
                    continue  # made by the build
                stem = re.compile("^" + re.sub(r"\\\$\\\{\w+\\\}", r"\\w+", re.escape(source)) + "$")
                files.update(name for name in names if stem.match(name))
                # SaveFile_${KORVANE_PLATFORM}.cpp implements SaveFile.h.
                files.add(re.sub(r"_?\$\{\w+\}", "", source).replace(".cpp", ".h"))
    for library, links in TARGET_LINKS.findall(text):
        if library in found:
            found[library][1].extend(links.split())
    for library, (files, _) in found.items():
        files.update(re.sub(r"\.cpp$", ".h", name) for name in list(files) if name.endswith(".cpp"))
        files.intersection_update(names)
    owned = set().union(*(files for files, _ in found.values())) if found else set()
    plain = [library for library in found if not with_widgets(library)] or list(found)
    for name in names:
        if name.endswith(".h") and name not in owned and plain:
            found[plain[0]][0].add(name)
    return found


def qt_module(header):
    """The Qt module whose include folder holds header (QScreen: Gui), or None."""
    if "/" in header:
        top = header.split("/")[0]
        return top[2:] if top.startswith("Qt") else None
    for module in os.listdir(QT_INCLUDE):
        if module.startswith("Qt") and os.path.isfile(os.path.join(QT_INCLUDE, module, header)):
            return module[2:]
    return None


class PlainLibraries(unittest.TestCase):
    """The libraries without widgets stay without them."""

    def setUp(self):
        if not os.path.isdir(os.path.join(QT_INCLUDE, "QtCore")):
            self.fail("no QtCore/ in the Qt include folder given: %r" % QT_INCLUDE)
        self.owner = {}
        self.links = {}
        for folder in LAYERS:
            for library, (files, links) in libraries(folder).items():
                self.links[library] = links
                for name in files:
                    self.owner[folder + "/" + name] = library

    def test_they_link_no_widgets(self):
        for library, links in self.links.items():
            if with_widgets(library):
                continue
            for link in links:
                if link.startswith("Qt6::"):
                    self.assertIn(link[5:], PLAIN_QT_MODULES, "%s links %s" % (library, link))
                elif link.startswith("korvane_"):
                    self.assertFalse(with_widgets(link), "%s links %s" % (library, link))

    def test_they_include_no_widgets(self):
        for path, library in self.owner.items():
            if with_widgets(library):
                continue
            with open(os.path.join(SOURCE, path), encoding="utf-8") as file:
                text = file.read()
            for included in INCLUDE.findall(text):
                owner = self.owner.get(included)
                self.assertFalse(owner and with_widgets(owner), "%s (%s) includes %s (%s)"
                                 % (path, library, included, owner))
            for header in SYSTEM_INCLUDE.findall(text):
                module = qt_module(header)
                self.assertTrue(module is None or module in PLAIN_QT_MODULES,
                                "%s (%s) includes <%s> of Qt %s" % (path, library, header, module))

    def test_every_library_is_known(self):
        # The owners of the sources are read from the CMake files: a library
        # they do not show would go unchecked.
        for name in ("korvane_files", "korvane_codec", "korvane_log", "korvane_settings", "korvane_about",
                     "korvane_log_ui", "korvane_widgets"):
            self.assertIn(name, self.links)
        self.assertEqual(self.owner.get("log/Log.cpp"), "korvane_log")
        self.assertEqual(self.owner.get("log/LogUnit.h"), "korvane_log_ui")
        self.assertEqual(self.owner.get("files/FilePlace_unix.cpp"), "korvane_files")


if __name__ == "__main__":
    folders = sys.argv.pop(1).split(";") if len(sys.argv) > 1 else []
    QT_INCLUDE = next((f for f in folders if os.path.isdir(os.path.join(f, "QtCore"))), "")
    unittest.main()
