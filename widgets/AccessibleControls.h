// SPDX-License-Identifier: MIT

#pragma once

// What screen readers are told about the line edits, the drop-down lists and
// the log's view: interfaces of the program's own in place of those of Qt
// 6.4, whose text queries at the end of a line edit never return, whose
// lists tell no value and whose text views warn at their ends.

#include <QAccessible>

class QString;

namespace korvane {

// Makes every line edit, every drop-down list and every read-only plain-text
// view made from now on answer screen readers through the interfaces below, and tells a field's focus
// before its selection; once is enough.
void InstallAccessibleControls();

// The piece of a one-line text that holds offset for a screen reader's
// boundary (a character, a word or the blanks between two, a sentence, the
// whole line), as [start, end). An offset outside the text, or at its end,
// gives the empty piece at the end (or at -1 for one before the start). A
// word or a sentence of more than 4096 characters is cut 4096 characters
// from the offset.
struct TextPiece
{
    int start;
    int end;
};
TextPiece TextPieceAt(const QString &text, int offset, QAccessible::TextBoundaryType boundary);

} // namespace korvane
