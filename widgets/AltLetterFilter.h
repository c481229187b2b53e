// SPDX-License-Identifier: MIT

#pragma once

// Alt with a letter kept out of the edits.

class QWidget;

namespace korvane {

// Alt with a letter is how users look for a menu, never text to type: the
// edit ignores it. Alt alone still reaches the menu bar, and Ctrl+Alt (AltGr
// on some keyboards) still types.
void IgnoreAltLetters(QWidget *edit);

} // namespace korvane
