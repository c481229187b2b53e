// SPDX-License-Identifier: MIT

#include "widgets/AccessibleControls.h"

#include "widgets/AccessibleInterfaces.h"

#include <QApplication>
#include <QWidget>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

// How far from an offset its piece's ends are looked for.
constexpr int BoundaryReach = 4096;

QAccessibleInterface *AccessibleControl(const QString &, QObject *object)
{
    for (auto *make : {AccessibleLineEditOf, AccessibleComboBoxOf, AccessiblePlainTextViewOf})
        if (QAccessibleInterface *control = make(object))
            return control;
    return nullptr;
}

// The focus told before a field's selection and caret. QLineEdit selects its
// text as it takes the focus by Tab, in its focus-in, and QWidget::setFocus
// tells screen readers of the focus only after that: Orca then said the
// selection, and the field with its selection again. A text event of the
// focus widget whose focus has not been told yet waits for that focus (or
// for the end of the current event, should none come).
struct HeldTextEvent
{
    QAccessible::Event type;
    QPointer<QObject> object;
    int start;
    int end;
    int cursor;
};
QAccessible::UpdateHandler nextHandler = nullptr;
QPointer<QObject> focusTold;
std::vector<HeldTextEvent> held;

void OrderedUpdate(QAccessibleEvent *event);

void Forward(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    // No handler sends it to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(OrderedUpdate);
}

void ForwardHeld(QObject *object)
{
    std::vector<HeldTextEvent> events;
    events.swap(held);
    for (const HeldTextEvent &e : events) {
        if (!e.object || (object && e.object != object))
            continue;
        if (e.type == QAccessible::TextSelectionChanged) {
            QAccessibleTextSelectionEvent selection(e.object, e.start, e.end);
            selection.setCursorPosition(e.cursor);
            Forward(&selection);
        } else {
            QAccessibleTextCursorEvent caret(e.object, e.cursor);
            Forward(&caret);
        }
    }
}

void OrderedUpdate(QAccessibleEvent *event)
{
    QObject *object = event->object();
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus) {
        focusTold = object;
        Forward(event);
        ForwardHeld(object);
        return;
    }
    const bool textEvent = type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved;
    if (textEvent && object && object != focusTold && object == QApplication::focusWidget()) {
        const auto *text = static_cast<QAccessibleTextCursorEvent *>(event);
        int start = 0, end = 0;
        if (type == QAccessible::TextSelectionChanged) {
            const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
            start = selection->selectionStart();
            end = selection->selectionEnd();
        }
        if (held.empty())
            QTimer::singleShot(0, [] { ForwardHeld(nullptr); });
        held.push_back({type, object, start, end, text->cursorPosition()});
        return;
    }
    Forward(event);
}

} // namespace

// Boundaries whose piece is the whole of a one-line text.
bool IsWholeLine(QAccessible::TextBoundaryType boundary)
{
    return boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary
           && boundary != QAccessible::SentenceBoundary;
}

QString PieceText(const QString &text, TextPiece piece, int *startOffset, int *endOffset)
{
    *startOffset = piece.start;
    *endOffset = piece.end;
    return piece.start < 0 ? QString() : text.mid(piece.start, piece.end - piece.start);
}

TextPiece TextPieceAt(const QString &text, int offset, QAccessible::TextBoundaryType boundary)
{
    const int count = int(text.size());
    if (offset < 0)
        return {-1, -1};
    if (offset >= count)
        return {count, count};
    if (IsWholeLine(boundary))
        return {0, count};
    QTextBoundaryFinder::BoundaryType type;
    switch (boundary) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    default:
        type = QTextBoundaryFinder::Sentence;
        break;
    }
    // Boundaries are looked for near the offset only: a text of a million
    // characters is not walked whole for each question, and a piece longer
    // than the reach is cut where the reach ends. The ends of the stretch
    // looked at are boundaries of every kind, so both searches end within it.
    const int from = std::max(0, offset - BoundaryReach);
    const int to = std::min(count, offset + BoundaryReach);
    QTextBoundaryFinder finder(type, text.constData() + from, to - from);
    finder.setPosition(offset - from + 1);
    const int start = from + int(finder.toPreviousBoundary());
    finder.setPosition(offset - from);
    const int end = from + int(finder.toNextBoundary());
    return {start, end};
}

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleControl);
        nextHandler = QAccessible::installUpdateHandler(OrderedUpdate);
        return true;
    }();
    (void)installed;
}

} // namespace korvane
