#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Draws the program's icon: a tile with a wide band of bytes squeezed by two
arrows into a short one, as SVG, and renders it with rsvg-convert at the
hicolor sizes, gathers those into the Windows icon, and sets the largest but
one on the installer's welcome and finish pages. Run it after changing the
drawing; its output is committed: packaging/icons/korvane.svg,
packaging/icons/hicolor/NxN/apps/korvane.png, installed under the
application id, packaging/icons/korvane.ico and
packaging/icons/installer.bmp. It needs rsvg-convert (librsvg2-bin) and
ImageMagick's convert."""

import os
import struct
import subprocess

SIZES = (16, 32, 48, 64, 128, 256)


def svg():
    cells_wide = "".join('<rect x="%d" y="58" width="18" height="26" rx="3" fill="#ffffff"/>' % (24 + 27 * i)
                         for i in range(8))
    cells_short = "".join('<rect x="%d" y="170" width="18" height="26" rx="3" fill="#ffd166"/>' % (88 + 27 * i)
                          for i in range(3))
    return """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="8" y="8" width="240" height="240" rx="44" fill="#1f6f8b"/>
  <rect x="8" y="8" width="240" height="120" rx="44" fill="#2a8bab"/>
  <rect x="8" y="84" width="240" height="44" fill="#2a8bab"/>
  %s
  <path d="M40 104 L104 148 L104 126 L152 126 L152 148 L216 104 Z" fill="#ffffff" opacity="0.9"/>
  %s
</svg>
""" % (cells_wide, cells_short)


def main(app_id="korvane"):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "icons")
    os.makedirs(root, exist_ok=True)
    scalable = os.path.join(root, app_id + ".svg")
    with open(scalable, "w") as file:
        file.write(svg())
    for size in SIZES:
        folder = os.path.join(root, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o",
                        os.path.join(folder, app_id + ".png"), scalable], check=True)
    write_ico(root, app_id)
    write_installer_picture(root, app_id)


def write_ico(root, app_id):
    """The Windows icon: the PNG renderings, each whole, in one .ico file."""
    images = []
    for size in SIZES:
        with open(os.path.join(root, "hicolor", "%dx%d" % (size, size), "apps", app_id + ".png"), "rb") as file:
            images.append((size, file.read()))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        side = size if size < 256 else 0  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    with open(os.path.join(root, app_id + ".ico"), "wb") as file:
        file.write(header + entries + data)


def write_installer_picture(root, app_id):
    """The picture of the installer's welcome and finish pages (164 x 314, as
    NSIS's Modern UI wants it, 24-bit): the icon at 128 pixels on white, near
    the top."""
    subprocess.run(["convert", "-size", "164x314", "xc:white",
                    os.path.join(root, "hicolor", "128x128", "apps", app_id + ".png"), "-geometry", "+18+40",
                    "-composite", "-type", "TrueColor", "BMP3:" + os.path.join(root, "installer.bmp")], check=True)


if __name__ == "__main__":
    main()
