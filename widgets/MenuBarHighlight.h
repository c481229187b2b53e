#pragma once

// The menu bar's entry that the keyboard is on, shown.

class QMenuBar;

// After Alt, or F10, the keyboard is on an entry of the menu bar before any
// menu opens; some styles (Fusion among them) show an entry only while its
// menu is open. The entry is shown highlighted then too, as it is with its
// menu open.
void ShowKeyboardHighlight(QMenuBar *menuBar);
