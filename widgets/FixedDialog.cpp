// SPDX-License-Identifier: MIT

#include "widgets/FixedDialog.h"
#include "widgets/FixedSizeHints.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace korvane {

namespace {

// An event filter on the application watches widgets being shown or changing state, and acts on
// top-level dialogs whose minimum and maximum sizes are equal. On Show it hands the dialog to
// TellFixedSize; when the dialog turns minimised, maximised or full-screen, a call queued for the
// next turn of the event loop undoes that. It consumes no event.
constexpr Qt::WindowStates NotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

bool IsFixedDialog(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow() && widget->windowType() == Qt::Dialog
           && widget->minimumSize() == widget->maximumSize();
}

class FixedDialogRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::WindowStateChange) || !IsFixedDialog(watched))
            return false;
        auto *dialog = static_cast<QWidget *>(watched);
        if (type == QEvent::Show)
            TellFixedSize(dialog);
        else if (dialog->windowState() & NotNormal)
            QTimer::singleShot(0, dialog, [dialog] {
                // The state is read afresh here. As the timer's context, dialog cancels the call
                // if it is destroyed first.
                dialog->setWindowState(dialog->windowState() & ~NotNormal);
                dialog->activateWindow();
            });
        return false;
    }
};

} // namespace

void KeepFixedDialogsFixed()
{
    static FixedDialogRule *const rule = [] {
        auto *filter = new FixedDialogRule(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    (void)rule;
}

} // namespace korvane
