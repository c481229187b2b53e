// SPDX-License-Identifier: MIT

#include "widgets/LineEditText.h"

namespace korvane {

namespace {

// Edits a string held with a caret and an anchor, and describes each edit as a position with the
// text removed and the text inserted there. Insert and Remove build such a change, Apply carries
// it out and Record stores it or merges it into a run of typing. Undo applies a step with its two
// texts swapped, Redo applies it as stored. Undone steps stay at the back of the same deque until
// a new edit drops them.
constexpr std::size_t HistorySteps = 10000;
constexpr qsizetype HistoryCharacters = 8 * 1024 * 1024;

} // namespace

LineEditText::LineEditText(int maxLength) : maxLength(std::max(0, maxLength))
{
}

QString LineEditText::SelectedText() const
{
    return text.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

int LineEditText::Room() const
{
    // The selection counts as free, since an insertion replaces it: with a bound of 10, 9
    // characters and 3 of them selected, the room is 4.
    return std::max(0, maxLength - int(text.size()) + (SelectionEnd() - SelectionStart()));
}

void LineEditText::SetMaxLength(int length)
{
    maxLength = std::max(0, length);
    if (text.size() > maxLength)
        SetText(text);
}

void LineEditText::SetText(const QString &replacement)
{
    QString next = replacement.left(maxLength); // replacement may be text itself
    last = Change{0, std::move(text), next};
    text = std::move(next);
    cursor = anchor = int(text.size());
    // Counted even when the new text equals the old one, so LongLineEdit::setText emits
    // textChanged either way.
    ++revision;
    steps.clear();
    undone = 0;
    held = 0;
    typing = false;
}

void LineEditText::MoveCursor(int position, bool mark)
{
    cursor = std::clamp(position, 0, int(text.size()));
    if (!mark)
        anchor = cursor;
    typing = false;
}

void LineEditText::Select(int anchorAt, int cursorAt)
{
    anchor = std::clamp(anchorAt, 0, int(text.size()));
    MoveCursor(cursorAt, true);
}

bool LineEditText::Insert(const QString &inserted, bool typed)
{
    const int start = SelectionStart();
    const int end = SelectionEnd();
    // With room for 3 units, two letters and an emoji (4 units) are first cut inside the emoji,
    // then to the two letters, and the result is false.
    QString taken = inserted.left(Room());
    // A cut never parts a surrogate pair.
    if (taken.size() < inserted.size() && !taken.isEmpty() && taken.back().isHighSurrogate())
        taken.chop(1);
    const bool whole = taken.size() == inserted.size();
    // With a selection, an empty insertion still goes on and removes it.
    if (taken.isEmpty() && start == end)
        return whole;
    // Kept for Record, because both have moved by the time it runs; Undo restores the old
    // selection from them.
    const int cursorBefore = cursor;
    const int anchorBefore = anchor;
    Change change{start, text.mid(start, end - start), std::move(taken)};
    Apply(change);
    cursor = anchor = start + int(change.inserted.size());
    Record(std::move(change), cursorBefore, anchorBefore, typed);
    return whole;
}

void LineEditText::Remove(int start, int end, bool typed)
{
    start = std::clamp(start, 0, int(text.size()));
    end = std::clamp(end, start, int(text.size()));
    if (start == end)
        return;
    const int cursorBefore = cursor;
    const int anchorBefore = anchor;
    Change change{start, text.mid(start, end - start), QString()};
    Apply(change);
    cursor = anchor = start;
    Record(std::move(change), cursorBefore, anchorBefore, typed);
}

void LineEditText::Undo()
{
    if (!CanUndo())
        return;
    ++undone;
    // With 5 steps and none undone, undone is now 1 and this is index 4, the newest.
    const Step &step = steps[steps.size() - undone];
    Apply(Change{step.change.position, step.change.inserted, step.change.removed});
    cursor = step.cursorBefore;
    anchor = step.anchorBefore;
    typing = false;
}

void LineEditText::Redo()
{
    if (!CanRedo())
        return;
    // Looked up before undone drops: with 5 steps and 2 undone, index 3 is the one undone last.
    const Step &step = steps[steps.size() - undone];
    --undone;
    Apply(step.change);
    cursor = anchor = step.change.position + int(step.change.inserted.size());
    typing = false;
}

void LineEditText::Apply(const Change &change)
{
    // Only the length of removed is used, so it must be the very text that stands at position.
    text.replace(change.position, change.removed.size(), change.inserted);
    last = change; // shares the texts, copies none
    ++revision;
}

void LineEditText::Record(Change change, int cursorBefore, int anchorBefore, bool typed)
{
    const auto heldBy = [](const Step &step) { return step.change.removed.size() + step.change.inserted.size(); };
    const auto trim = [&] {
        while (steps.size() > 1 && (steps.size() > HistorySteps || held > HistoryCharacters)) {
            held -= heldBy(steps.front());
            steps.pop_front();
        }
    };
    // A new edit makes the undone steps unusable: their positions belong to a text that will not
    // come back.
    for (; undone > 0; --undone) {
        held -= heldBy(steps.back());
        steps.pop_back();
    }
    if (typed && typing && !steps.empty()) {
        // MergeIntoRun alters the step in place, so its old size leaves held before the call and
        // its new size joins after, merged or not.
        held -= heldBy(steps.back());
        const bool merged = MergeIntoRun(change);
        held += heldBy(steps.back());
        if (merged) {
            trim();
            return;
        }
    }
    held += change.removed.size() + change.inserted.size();
    steps.push_back(Step{std::move(change), cursorBefore, anchorBefore});
    typing = typed;
    trim();
}

bool LineEditText::MergeIntoRun(const Change &change)
{
    // The run's step: at its position, removed gave way to inserted, and
    // the caret is at the end of what it inserted.
    Change &run = steps.back().change;
    const int caret = run.position + int(run.inserted.size());
    const int removed = int(change.removed.size());
    if (removed == 0 && change.position == caret) {
        run.inserted += change.inserted; // typed on
        return true;
    }
    if (!change.inserted.isEmpty())
        return false; // typed over a selection: a run of its own
    if (change.position == caret) {
        run.removed += change.removed; // deleted after the caret
        return true;
    }
    if (change.position + removed == caret) {
        // Deleted before the caret: what the run typed first, then what was
        // there before it.
        const int typedBack = std::min(removed, int(run.inserted.size()));
        // If "ab" was typed at 5 and "xab" is deleted from 4 to 7, typedBack is 2: inserted
        // becomes empty, "x" goes in front of removed and position becomes 4.
        run.inserted.chop(typedBack);
        run.removed.prepend(change.removed.left(removed - typedBack));
        run.position -= removed - typedBack;
        return true;
    }
    return false;
}

} // namespace korvane
