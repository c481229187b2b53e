// SPDX-License-Identifier: MIT

#include "tests/unit/ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace korvane {

std::vector<SeenBox> CloseMessageBoxes(const std::function<void()> &action)
{
    std::vector<SeenBox> seen;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->width(), box->font().families()});
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start();
    action();
    return seen;
}

void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &interact)
{
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&watcher, &interact] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        watcher.stop();
        interact(modal);
    });
    watcher.start();
    open();
}

} // namespace korvane
