// SPDX-License-Identifier: MIT

#pragma once

// The menu bar's keyboard mode: reached by Alt alone under every style, or by
// F10, with the entry that the keyboard is on shown.

class QMenuBar;

namespace korvane {

// After Alt, or F10, the keyboard is on an entry of the menu bar before any
// menu opens; some styles (Fusion among them) show an entry only while its
// menu is open. The entry is shown highlighted then too, as it is with its
// menu open. Alt alone reaches the menu bar under every style, also those
// (Adwaita) that turn it off.
void ShowKeyboardHighlight(QMenuBar *menuBar);

// Puts the keyboard on the menu bar's first entry, as Alt alone does: no
// menu opens, and screen readers are told of the entry.
void EnterMenuBar(QMenuBar *menuBar);

} // namespace korvane
