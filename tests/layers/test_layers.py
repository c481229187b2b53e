# SPDX-License-Identifier: MIT

"""The layering rule: a source folder includes only its own headers and those
of the folders below it, and links only libraries of those folders. Within
the folders, the libraries without widgets (korvane_files, korvane_log, ...)
reach neither Qt's Gui or Widgets modules nor a library with widgets
(korvane_widgets, the *_ui ones), by link or by include.

What each library is made of and links is CMake's own account: the project
configured once more in a scratch folder, with its link graph written out
(--graphviz) and its code model asked for through the file API.

Arguments: cmake, its generator, and Qt Core's include folders (as CMake has
them, between semicolons); the one that holds QtCore/ holds every Qt
module's headers."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# From the bottom up, as HACKING.md's table of layers lists them.
LAYERS = ["base", "files", "widgets", "codec", "log", "settings", "about", "app"]
# Above every layer: they may use any of them, and nothing uses them.
USERS = ["tests", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY = re.compile(r"korvane_([a-z]+)")
QT_INCLUDE = ""
CMAKE, GENERATOR = "cmake", "Ninja"
# What a library without widgets may use of Qt.
PLAIN_QT_MODULES = {"Core"}
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)


def sources(folder):
    for root, _, names in os.walk(os.path.join(SOURCE, folder)):
        for name in names:
            if name.endswith((".cpp", ".h", ".in")):
                yield os.path.join(root, name)


class Model:
    """The project as CMake configures it: each library's direct links (the
    libraries and Qt modules it names, not the tools it runs) and the source
    files it is built from, relative to the source folder."""

    links = None
    sources = None

    @classmethod
    def load(cls):
        if cls.links is not None:
            return
        scratch = tempfile.mkdtemp(prefix="korvane-layers-")
        try:
            query = os.path.join(scratch, ".cmake", "api", "v1", "query")
            os.makedirs(query)
            open(os.path.join(query, "codemodel-v2"), "w").close()
            graph = os.path.join(scratch, "graph", "links.dot")
            subprocess.run([CMAKE, "-S", SOURCE, "-B", scratch, "-G", GENERATOR, "-DBUILD_TESTING=OFF",
                            "--graphviz=" + graph], check=True, stdout=subprocess.DEVNULL)
            with open(graph, encoding="utf-8") as file:
                dot = file.read()
            cls.links = cls.read_links(dot)
            cls.sources = cls.read_sources(os.path.join(scratch, ".cmake", "api", "v1", "reply"))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    @staticmethod
    def read_links(dot):
        # A label may name an alias on a line of its own, as CMake 3.31 writes "Qt6::Core\n(Qt::Core)".
        names = {node: label.split("\\n")[0]
                 for node, label in re.findall(r'^\s*"(node\d+)" \[ label = "([^"]+)", shape = (?:\w+) \];', dot, re.M)}
        tools = {node for node, shape in re.findall(r'^\s*"(node\d+)" \[ label = "[^"]+", shape = (\w+) \];', dot, re.M)
                 if shape == "egg"}  # executables: the tools a build runs
        links = {}
        for source, target in re.findall(r'^\s*"(node\d+)" -> "(node\d+)"', dot, re.M):
            links.setdefault(names[source], [])
            if target not in tools:
                links[names[source]].append(names[target])
        return links

    @staticmethod
    def read_sources(reply):
        index = max(name for name in os.listdir(reply) if name.startswith("index-"))
        with open(os.path.join(reply, index), encoding="utf-8") as file:
            codemodel = json.load(file)["reply"]["codemodel-v2"]["jsonFile"]
        with open(os.path.join(reply, codemodel), encoding="utf-8") as file:
            targets = json.load(file)["configurations"][0]["targets"]
        sources = {}
        for target in targets:
            with open(os.path.join(reply, target["jsonFile"]), encoding="utf-8") as file:
                detail = json.load(file)
            sources[target["name"]] = {source["path"] for source in detail.get("sources", [])
                                       if not os.path.isabs(source["path"])}
        return sources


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
        Model.load()
        for library, links in Model.links.items():
            folder = LIBRARY.match(library)
            if not folder or folder.group(1) not in LAYERS:
                continue
            rank = LAYERS.index(folder.group(1))
            for link in links:
                linked = LIBRARY.match(link)
                if linked and linked.group(1) != "build":  # the executable's own build info, in app/
                    self.assertIn(linked.group(1), LAYERS[:rank + 1], "%s links %s" % (library, link))

def with_widgets(library):
    return library == "korvane_widgets" or library.endswith("_ui")


def libraries(folder):
    """The folder's libraries: {name: (set of its source files, its links)}.
    A header goes with the source of its name, or, with none, to the
    folder's library without widgets."""
    Model.load()
    names = os.listdir(os.path.join(SOURCE, folder))
    found = {}
    for library, paths in Model.sources.items():
        files = {os.path.basename(path) for path in paths if os.path.dirname(path) == folder}
        if files and LIBRARY.match(library):
            files.update(re.sub(r"\.cpp$", ".h", name) for name in list(files) if name.endswith(".cpp"))
            files.intersection_update(names)
            found[library] = (files, Model.links.get(library, []))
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


class Licence(unittest.TestCase):
    # The files that a build, a test or a script runs, by their names.
    SOURCE_NAME = re.compile(r"(\.(cpp|h|c|py|sh|cmake|in)|^CMakeLists\.txt|^Makefile|^run)$")

    def test_every_source_file_names_its_licence_at_its_top(self):
        for root, folders, names in os.walk(SOURCE):
            folders[:] = [f for f in folders if not f.startswith(("build", ".git", "__pycache__", "corpus"))
                          and f not in (".cache",)]
            for name in names:
                if not self.SOURCE_NAME.search(name) or name.endswith((".desktop.in", ".xml.in", ".1.in")):
                    continue
                path = os.path.join(root, name)
                if name.endswith(".in") and name[:-3].rsplit(".", 1)[-1] in ("txt", "changelog"):
                    continue
                with open(path, encoding="utf-8", errors="replace") as file:
                    head = [file.readline() for _ in range(2)]
                self.assertTrue(any("SPDX-License-Identifier: MIT" in line for line in head),
                                "%s has no SPDX licence line at its top" % os.path.relpath(path, SOURCE))


if __name__ == "__main__":
    CMAKE, GENERATOR = sys.argv.pop(1), sys.argv.pop(1)
    folders = sys.argv.pop(1).split(";") if len(sys.argv) > 1 else []
    QT_INCLUDE = next((f for f in folders if os.path.isdir(os.path.join(f, "QtCore"))), "")
    unittest.main()
