#pragma once

// Watches for the real modal message boxes that an action opens, records what
// each showed and closes it with its OK button.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

std::vector<SeenBox> CloseMessageBoxes(const std::function<void()> &action);
