"""The layering rule: a source folder includes only its own headers and those
of the folders below it, and links only libraries of those folders."""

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


if __name__ == "__main__":
    unittest.main()
