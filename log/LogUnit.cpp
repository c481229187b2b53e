// SPDX-License-Identifier: MIT

#include "log/LogUnit.h"

#include "widgets/AccessibleRole.h"
#include "widgets/DesignFont.h"
#include "widgets/HandlerGuard.h"
#include "widgets/Placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

TfrmLog *frmLog = nullptr;

namespace {

// Suspends a widget's repainting for a scope, however the scope is left.
class UpdatesSuspended
{
public:
    explicit UpdatesSuspended(QWidget *widget) : widget(widget) { widget->setUpdatesEnabled(false); }
    ~UpdatesSuspended() { widget->setUpdatesEnabled(true); }
    UpdatesSuspended(const UpdatesSuspended &) = delete;
    UpdatesSuspended &operator=(const UpdatesSuspended &) = delete;

private:
    QWidget *widget;
};

} // namespace

TfrmLog::TfrmLog(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // Closing the main window ends the program, whether this one is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Korvane Log"));
    setFont(DesignFont(QStringLiteral("Tahoma")));
    resize(792, 294);
    setMinimumSize(200, 80);
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(500);
    connect(tmrUpdate, &QTimer::timeout, this, Handler(this, &TfrmLog::tmrUpdateTimer));
    tmrUpdate->start();
}

void TfrmLog::setVisible(bool visible)
{
    if (visible)
        contents.Build();
    QWidget::setVisible(visible);
}

void TfrmLog::BuildContents()
{
    BuildView();
    BuildBottomPanel();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(redMain);
    layout->addWidget(pnlBottom);
    ConnectHandlers();
}

void TfrmLog::BuildView()
{
    redMain = new QPlainTextEdit(this);
    redMain->setReadOnly(true);
    // A caret that the keyboard moves and selects with, as in a read-only
    // rich edit: a screen reader reads the lines by it.
    redMain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    redMain->setUndoRedoEnabled(false);
    redMain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    redMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    redMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redMain->setContextMenuPolicy(Qt::CustomContextMenu);
    redMain->setAccessibleName(QStringLiteral("Log lines"));
    pmenuRichEdit = new QMenu(this);
    miCopy = pmenuRichEdit->addAction(QStringLiteral("&Copy"));
}

void TfrmLog::BuildBottomPanel()
{
    pnlBottom = new QWidget(this);
    pnlBottom->setFixedHeight(30);
    btnClear = new QPushButton(QStringLiteral("Clear"), pnlBottom);
    btnClear->setGeometry(8, 6, 73, 20);
    chbAutoScroll = new QCheckBox(QStringLiteral("Auto Scroll"), pnlBottom);
    chbAutoScroll->setGeometry(103, 6, 97, 17);
    chbAutoScroll->setChecked(true);
}

void TfrmLog::ConnectHandlers()
{
    connect(btnClear, &QPushButton::clicked, this, Handler(this, &TfrmLog::btnClearClick));
    connect(miCopy, &QAction::triggered, this, Handler(this, &TfrmLog::miCopyClick));
    connect(redMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmenuRichEdit->popup(redMain->viewport()->mapToGlobal(at)); });
}

void TfrmLog::OnLogMessage(const char *line)
{
    // Copied before locking, so that the lock covers only the queue; the
    // text is decoded on the GUI thread when it moves into the view.
    std::string text(line);
    ScopedLock<Mutex> lock(mutex);
    AddEntry(clWindowText, std::move(text));
}

void TfrmLog::AddEntry(TColor color, std::string text)
{
    entries.push_back({color, std::move(text)});
    // At most one entry leaves per entry that arrives, however long the queue.
    if (entries.size() > maxUiLogLines.load(std::memory_order_relaxed))
        entries.pop_front();
}

int TfrmLog::LineCount() const
{
    // The empty block after a final line break is no line.
    const QTextDocument *document = redMain->document();
    const int blocks = document->blockCount();
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void TfrmLog::tmrUpdateTimer()
{
    if (!isVisible())
        return;
    ScopedLock<Mutex> lock(mutex);
    if (entries.empty())
        return;

    const QTextCursor selection = redMain->textCursor();
    const int selStart = selection.selectionStart();
    const int selLength = selection.selectionEnd() - selStart;
    const int firstVisibleLine = redMain->cursorForPosition(QPoint(0, 0)).blockNumber();

    const UpdatesSuspended suspended(redMain);
    QTextCursor cursor(redMain->document());
    cursor.beginEditBlock();
    AppendEntries(cursor);
    TrimToCapacity(cursor);
    cursor.endEditBlock();
    RestoreView(selStart, selLength, firstVisibleLine);
}

void TfrmLog::AppendEntries(QTextCursor &cursor)
{
    cursor.movePosition(QTextCursor::End);
    // Neighbouring entries of one colour go in together: the same text, in
    // one insertion.
    for (auto entry = entries.cbegin(); entry != entries.cend();) {
        QTextCharFormat format;
        // System colours leave the text in the view's own colour.
        if (entry->color >> 24 == 0)
            format.setForeground(
                QColor(int(entry->color & 0xFF), int(entry->color >> 8 & 0xFF), int(entry->color >> 16 & 0xFF)));
        format.setFontFamilies(FixedPitchFamilies());
        format.setFontStyleHint(QFont::TypeWriter);
        format.setFontFixedPitch(true);
        std::string run;
        const TColor color = entry->color;
        for (; entry != entries.cend() && entry->color == color; ++entry)
            run += entry->text;
        cursor.insertText(QString::fromStdString(run), format);
    }
    std::deque<LogEntry>().swap(entries);
}

void TfrmLog::TrimToCapacity(QTextCursor &cursor)
{
    const std::uint32_t capacity = maxUiLogLines.load(std::memory_order_relaxed);
    const int lines = LineCount();
    if (std::uint32_t(lines) <= capacity)
        return;
    cursor.movePosition(QTextCursor::Start);
    if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, lines - int(capacity)))
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TfrmLog::RestoreView(int selStart, int selLength, int firstVisibleLine)
{
    // The selection comes back at the same character positions.
    QTextDocument *document = redMain->document();
    const int end = document->characterCount() - 1;
    QTextCursor restored(document);
    restored.setPosition(std::min(selStart, end));
    restored.setPosition(std::min(selStart + selLength, end), QTextCursor::KeepAnchor);
    redMain->setTextCursor(restored);

    if (chbAutoScroll->isChecked()) {
        redMain->moveCursor(QTextCursor::End);
        redMain->ensureCursorVisible();
    } else {
        // The same line index stays at the top.
        const QTextBlock top = document->findBlockByNumber(firstVisibleLine);
        redMain->verticalScrollBar()->setValue(top.isValid() ? top.firstLineNumber() : 0);
    }
}

void TfrmLog::btnClearClick()
{
    redMain->clear();
}

void TfrmLog::miCopyClick()
{
    QString text = redMain->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QApplication::clipboard()->setText(text);
}

void TfrmLog::showEvent(QShowEvent *event)
{
    PlaceOnShow(this);
    QWidget::showEvent(event);
}

void TfrmLog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmLog::FormResize()
{
    // A hidden window resized before its first show has no view yet.
    if (redMain)
        redMain->repaint();
}

} // namespace korvane
