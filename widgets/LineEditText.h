// SPDX-License-Identifier: MIT

#pragma once

// The text of a one-line edit with its caret, its selection, its bound and
// its undo steps, apart from how the edit draws it. Positions are UTF-16
// code units, as in QString.

#include <QString>

#include <algorithm>
#include <deque>

namespace korvane {

class LineEditText
{
public:
    explicit LineEditText(int maxLength);

    const QString &Text() const { return text; }
    int MaxLength() const { return maxLength; }
    int Cursor() const { return cursor; }
    int Anchor() const { return anchor; }
    bool HasSelection() const { return cursor != anchor; }
    int SelectionStart() const { return std::min(cursor, anchor); }
    int SelectionEnd() const { return std::max(cursor, anchor); }
    QString SelectedText() const;
    // How many characters an insertion in place of the selection may add.
    int Room() const;
    // Counts the changes of the text, so that a change is seen without
    // comparing texts.
    unsigned Revision() const { return revision; }

    // The last change of the text: at position, removed gave way to inserted.
    struct Change
    {
        int position = 0;
        QString removed;
        QString inserted;
    };
    const Change &LastChange() const { return last; }

    // A bound under the text's length cuts it, as QLineEdit does.
    void SetMaxLength(int length);
    // The whole text, cut at the bound, with the caret at its end and no
    // undo steps.
    void SetText(const QString &replacement);
    // Moves the caret; mark keeps the anchor, so that the selection runs from
    // it to the caret. Positions are kept within the text.
    void MoveCursor(int position, bool mark);
    void Select(int anchorAt, int cursorAt);

    // Puts inserted in place of the selection, or at the caret, as far as
    // the bound lets it in; false when some of it was left out.
    bool Insert(const QString &inserted, bool typed = false);
    // Removes [start, end).
    void Remove(int start, int end, bool typed = false);
    void RemoveSelection(bool typed = false) { Remove(SelectionStart(), SelectionEnd(), typed); }
    // typed: the change came from a key. A run of typing and of keys that
    // delete at the caret is undone in one step, as QLineEdit undoes it;
    // any move of the caret ends the run.

    // The steps keep the texts they removed and inserted: at most 10,000
    // steps and 8 Mi characters, the oldest going first, and always the
    // newest.
    bool CanUndo() const { return undone < steps.size(); }
    bool CanRedo() const { return undone > 0; }
    void Undo();
    void Redo();
    // Ends the current run of typing, as a move of the caret does.
    void EndTyping() { typing = false; }

private:
    struct Step
    {
        Change change;
        int cursorBefore;
        int anchorBefore;
    };
    void Apply(const Change &change);
    void Record(Change change, int cursorBefore, int anchorBefore, bool typed);
    bool MergeIntoRun(const Change &change);

    QString text;
    int maxLength;
    int cursor = 0;
    int anchor = 0;
    unsigned revision = 0;
    Change last;
    std::deque<Step> steps; // oldest first
    std::size_t undone = 0; // steps at the end that were undone
    qsizetype held = 0;     // characters the steps keep
    bool typing = false;    // the last step may take the next typed character
};

} // namespace korvane
