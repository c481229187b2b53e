// SPDX-License-Identifier: MIT

#pragma once

// Watches for the real modal message boxes that an action opens, records what
// each showed and closes it with its OK button.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <vector>

namespace korvane {

struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int width;            // of the box as shown, without its frame
    QStringList families; // of the font it is drawn in
};

std::vector<SeenBox> CloseMessageBoxes(const std::function<void()> &action);

// Runs open, which shows a modal window and waits for it; once that window is
// up, hands it to interact, which must close it.
void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &interact);

} // namespace korvane
