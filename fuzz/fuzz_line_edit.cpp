// SPDX-License-Identifier: MIT
// Any run of edits of a one-line text (typing, pastes, removals, selections,
// moves of the caret, undo and redo): the text stays within its bound, the
// caret and the anchor within the text, and undoing every step gives back
// the text it started from, redoing them all the text at the top of the
// history.

#include "widgets/LineEditText.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t at = 0;
    const auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    LineEditText line(next() % 64);
    line.SetText(QString(next() % 80, QLatin1Char('s')));
    const QString initial = line.Text();
    const auto check = [&line] {
        if (line.Text().size() > line.MaxLength() || line.Cursor() < 0 || line.Cursor() > line.Text().size()
            || line.Anchor() < 0 || line.Anchor() > line.Text().size())
            __builtin_trap();
    };
    while (at < size) {
        const int op = next() % 7;
        const int a = next() % 96 - 8;
        const int b = next() % 96 - 8;
        switch (op) {
        case 0:
            line.Insert(QString(QChar(u'a' + (a + 8) % 26)), true);
            break;
        case 1: {
            // A paste, now and then ending in a character outside the basic plane.
            QString text(std::max(0, b), QLatin1Char('p'));
            if (a % 3 == 0)
                text += QString::fromUcs4(U"\U0001F600", 1);
            line.Insert(text);
            break;
        }
        case 2:
            line.Remove(a, b, (a + b) % 2 != 0);
            break;
        case 3:
            line.Select(a, b);
            break;
        case 4:
            line.MoveCursor(a, b % 2 != 0);
            break;
        case 5:
            line.Undo();
            break;
        default:
            line.Redo();
            break;
        }
        check();
    }
    while (line.CanRedo())
        line.Redo();
    const QString top = line.Text();
    while (line.CanUndo())
        line.Undo();
    if (line.Text() != initial)
        __builtin_trap();
    while (line.CanRedo())
        line.Redo();
    if (line.Text() != top)
        __builtin_trap();
    check();
    return 0;
}
