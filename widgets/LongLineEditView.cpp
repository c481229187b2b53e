// SPDX-License-Identifier: MIT
// The stretch of the text laid out, the view's scroll within it, and the
// drawing.

#include "widgets/LongLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Texts up to this length are laid out whole, as QLineEdit lays them out.
constexpr int WholeLayout = 8192;
// A longer text is laid out in a stretch of twice this around the caret,
// which moves once the caret comes within Margin of its end: far more than
// any screen shows either side, and milliseconds to lay out.
constexpr int HalfStretch = 4096;
constexpr int Margin = 1024;
// QLineEdit's margins between its frame and its text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

// Whether position parts a character from what belongs to it: a surrogate
// pair or a combining mark.
bool InsideCharacter(const QString &text, int position)
{
    if (position <= 0 || position >= text.size())
        return false;
    const QChar c = text.at(position);
    return c.isLowSurrogate() || c.isMark();
}

// Moves position forward out of a character, within a bound: a run of
// thousands of combining marks is cut where the bound ends.
int ToCharacterStart(const QString &text, int position)
{
    for (int i = 0; i < 64 && InsideCharacter(text, position); ++i)
        ++position;
    return position;
}

} // namespace

void LongLineEdit::InitPanel(QStyleOptionFrame *panel) const
{
    panel->initFrom(this);
    panel->rect = contentsRect();
    panel->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, panel, this);
    panel->midLineWidth = 0;
    panel->state |= QStyle::State_Sunken;
    panel->features = QStyleOptionFrame::None;
}

QRect LongLineEdit::LineRect() const
{
    QStyleOptionFrame panel;
    InitPanel(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int height = fontMetrics().height();
    const int top = contents.y() + (contents.height() - height + 1) / 2;
    return QRect(contents.x() + HorizontalMargin, top, contents.width() - 2 * HorizontalMargin, height);
}

void LongLineEdit::LayOut(int start) const
{
    const QString &text = model.Text();
    const int size = int(text.size());
    if (size <= WholeLayout) {
        stretchStart = 0;
        stretchEnd = size;
    } else {
        stretchStart = ToCharacterStart(text, std::clamp(start, 0, size - 2 * HalfStretch));
        stretchEnd = ToCharacterStart(text, std::min(size, stretchStart + 2 * HalfStretch));
    }
    layout.setText(text.mid(stretchStart, stretchEnd - stretchStart));
    layout.setFont(font());
    QTextOption option;
    // The direction of the whole text, as QLineEdit takes it.
    option.setTextDirection(text.isEmpty()         ? layoutDirection()
                            : text.isRightToLeft() ? Qt::RightToLeft
                                                   : Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setPreeditArea(preedit.isEmpty() ? -1 : model.Cursor() - stretchStart, preedit);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    laidOutRevision = model.Revision();
    laidOutPreedit = preedit;
}

void LongLineEdit::EnsureStretch() const
{
    const int size = int(model.Text().size());
    const int cursor = model.Cursor();
    const auto comfortable = [&](int start, int end) {
        return cursor >= start && cursor <= end && (start == 0 || cursor - start >= Margin)
               && (end == size || end - cursor >= Margin);
    };
    const bool laidOut = laidOutRevision != ~0u;
    const bool sameText = laidOut && laidOutRevision == model.Revision();
    const QRect line = LineRect();
    if (!sameText || !comfortable(stretchStart, stretchEnd) || laidOutPreedit != preedit) {
        // The character at the view's left end, so that a moved stretch
        // shows the same text; an edit keeps the scroll, as QLineEdit does.
        int left = -1;
        qreal within = 0;
        if (sameText) {
            const QTextLine old = layout.lineAt(0);
            const int local = old.xToCursor(scroll);
            left = stretchStart + local;
            within = scroll - old.cursorToX(local);
        }
        const int oldStart = stretchStart;
        if (laidOut && comfortable(oldStart, std::min(size, oldStart + 2 * HalfStretch)))
            LayOut(oldStart);
        else
            LayOut(cursor - HalfStretch);
        const QTextLine now = layout.lineAt(0);
        if (left >= stretchStart && left <= stretchEnd)
            scroll = now.cursorToX(left - stretchStart) + within;
        else if (!sameText && stretchStart == oldStart)
            ; // an edit within the stretch keeps the scroll
        else
            scroll = now.cursorToX(cursor - stretchStart) - line.width() + 1;
    }
    // Keep the caret in view, in whole pixels, as QLineEdit does.
    const QTextLine now = layout.lineAt(0);
    const int caret = qRound(now.cursorToX(cursor - stretchStart + (preedit.isEmpty() ? 0 : int(preedit.size()))));
    const int used = qRound(now.naturalTextWidth()) + 1;
    const int width = line.width();
    int view = qRound(scroll);
    if (stretchStart == 0 && stretchEnd == size && used <= width)
        view = layout.textOption().textDirection() == Qt::RightToLeft ? used - width + 1 : 0;
    else if (caret - view >= width)
        view = caret - width + 1;
    else if (caret - view < 0)
        view = caret;
    else if (stretchEnd == size && used - view < width)
        view = used - width + 1;
    else
        view = std::max(0, view);
    scroll = view;
}

int LongLineEdit::Step(int position, bool forward, QTextLayout::CursorMode mode) const
{
    EnsureStretch();
    const int local = std::clamp(position - stretchStart, 0, stretchEnd - stretchStart);
    return stretchStart
           + (forward ? layout.nextCursorPosition(local, mode) : layout.previousCursorPosition(local, mode));
}

void LongLineEdit::SelectWordAt(int position)
{
    // As QLineEdit: from the start of the word at position to its end, less
    // the blanks after it.
    const int next = std::min(position + 1, int(model.Text().size()));
    const int start = Step(next, false, QTextLayout::SkipWords);
    int end = Step(start, true, QTextLayout::SkipWords);
    while (end > position && end > start && model.Text().at(end - 1).isSpace())
        --end;
    ApplyEdit([&] { model.Select(start, end); }, false);
}

QRect LongLineEdit::CharacterRect(int offset) const
{
    EnsureStretch();
    if (offset < stretchStart || offset >= stretchEnd)
        return QRect();
    const QTextLine line = layout.lineAt(0);
    const int local = offset - stretchStart;
    const qreal from = line.cursorToX(local);
    const qreal to = line.cursorToX(layout.nextCursorPosition(local));
    const QRect view = LineRect();
    const qreal left = view.left() - scroll + std::min(from, to);
    return QRect(int(std::floor(left)), view.top(), int(std::ceil(std::abs(to - from))), view.height());
}

int LongLineEdit::PositionAt(QPoint point) const
{
    EnsureStretch();
    const qreal x = point.x() - LineRect().left() + scroll;
    return stretchStart + layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

QRect LongLineEdit::CaretRect() const
{
    EnsureStretch();
    const QRect view = LineRect();
    const int local = model.Cursor() - stretchStart + int(preedit.size());
    const qreal x = view.left() - scroll + layout.lineAt(0).cursorToX(local);
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return QRect(int(std::floor(x)) - 1, view.top(), width + 2, view.height());
}

QSize LongLineEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int height = std::max(metrics.height(), std::max(14, icon - 2)) + 2 * VerticalMargin;
    const int width = metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * HorizontalMargin;
    QStyleOptionFrame panel;
    InitPanel(&panel);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &panel, QSize(width, height), this);
}

QSize LongLineEdit::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const int height = metrics.height() + 2 * VerticalMargin;
    const int width = metrics.maxWidth() + 2 * HorizontalMargin;
    QStyleOptionFrame panel;
    InitPanel(&panel);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &panel, QSize(width, height), this);
}

// Events

void LongLineEdit::paintEvent(QPaintEvent *)
{
    EnsureStretch();
    QPainter painter(this);
    QStyleOptionFrame panel;
    InitPanel(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    painter.setClipRect(contents);
    const QRect view = LineRect();
    const QPointF origin(view.left() - scroll, view.top());

    QList<QTextLayout::FormatRange> formats;
    const QPalette &colours = palette();
    if (model.HasSelection()) {
        const int start = std::max(model.SelectionStart(), stretchStart);
        const int end = std::min(model.SelectionEnd(), stretchEnd);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = start - stretchStart;
            range.length = end - start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            formats.append(range);
        }
    }
    if (!preedit.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = model.Cursor() - stretchStart;
        range.length = int(preedit.size());
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    painter.setPen(colours.text().color());
    layout.draw(&painter, origin, formats, contents);

    QStyleOption option;
    option.initFrom(this);
    const bool caret =
        hasFocus() && caretShown && preedit.isEmpty()
        && (!model.HasSelection() || style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this));
    if (caret)
        layout.drawCursor(&painter, origin, model.Cursor() - stretchStart,
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
}

} // namespace korvane
