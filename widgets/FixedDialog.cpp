/*
 * Watches a dialog through an event filter that the dialog owns, renewing its size hints at each
 * show and undoing a minimise.
 */
#include "widgets/FixedDialog.h"
#include "widgets/FixedSizeHints.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class MinimiseRefuser : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show)
            TellFixedSize(window);
        if (event->type() == QEvent::WindowStateChange && window->isMinimized()) {
            // Waits for the event loop, so the state is not changed within its own change event;
            // dropped if window is destroyed first.
            QTimer::singleShot(0, window, [window] {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->activateWindow();
            });
        }
        return false;
    }
};

} // namespace

void KeepFixedDialog(QWidget *dialog)
{
    auto *refuser = new MinimiseRefuser;
    refuser->setParent(dialog);
    dialog->installEventFilter(refuser);
}
