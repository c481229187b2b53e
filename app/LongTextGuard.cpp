// SPDX-License-Identifier: MIT

#include "app/LongTextGuard.h"

#include "widgets/ClipboardText.h"
#include "widgets/HandlerGuard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace korvane {

namespace {

// Pastes of more characters than this go in at once.
constexpr int LargePaste = 4096;

// What a paste may put into edit: its bound less what stays of its text.
int Room(const QLineEdit *edit)
{
    const int selected = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    return std::max(0, edit->maxLength() - int(edit->text().size() - selected));
}

// Pastes text into edit as QLineEdit would: over the selection, or at the
// cursor; cut tells that what was offered did not all fit.
void PasteAtOnce(QLineEdit *edit, QString text, bool cut)
{
    const QString current = edit->text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int end = edit->hasSelectedText() ? start + int(edit->selectedText().size()) : start;
    const int room = std::max(0, edit->maxLength() - int(current.size() - (end - start)));
    cut = cut || text.size() > room;
    text.truncate(room);
    edit->setText(current.left(start) + text + current.mid(end));
    edit->setCursorPosition(start + int(text.size()));
    if (cut)
        TellWhatWasTaken(edit, edit->maxLength());
}

} // namespace

void TellWhatWasTaken(QWidget *edit, int maxLength)
{
    QTimer::singleShot(0, edit, [maxLength] {
        RunHandler([maxLength] {
            ShowMessage(
                QStringLiteral("Only the first %1 characters were taken: the field holds no more.").arg(maxLength));
        });
    });
}

LongTextGuard::LongTextGuard(QLineEdit *edit) : QObject(edit), edit(edit)
{
    edit->installEventFilter(this);
    // The context menu's Paste goes through the guard as well.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = this->edit->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
            disconnect(paste, &QAction::triggered, nullptr, nullptr);
            connect(paste, &QAction::triggered, this, [this] { Paste(false); });
        }
        menu->popup(this->edit->mapToGlobal(at));
    });
}

bool LongTextGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!edit->isReadOnly() && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            Paste(false);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // X11's middle-button paste of the selection.
        if (!edit->isReadOnly() && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QApplication::clipboard()->supportsSelection()) {
            Paste(true);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void LongTextGuard::Paste(bool selection)
{
    const QClipboard::Mode mode = selection ? QClipboard::Selection : QClipboard::Clipboard;
    if (selection) // as QLineEdit does: at the cursor, which the press has placed
        edit->deselect();
    // No more is read than the edit can take, and one character to tell
    // that there was more.
    ClippedText clipped = ClipboardText(mode, Room(edit) + 1);
    if (clipped.more || clipped.text.size() > LargePaste)
        PasteAtOnce(edit, std::move(clipped.text), clipped.more);
    else
        edit->insert(clipped.text);
}

} // namespace korvane
