// SPDX-License-Identifier: MIT

#pragma once

// Keeps a paste into a QLineEdit quick. QLineEdit inserts a paste as one undo
// step per character (seconds for tens of thousands) and reads the whole
// clipboard first. The guard reads no more than the edit's bound lets in,
// and pastes large texts in one step (which cannot be undone).

#include <QObject>

class QLineEdit;
class QWidget;

namespace korvane {

class LongTextGuard : public QObject
{
public:
    // Watches edit, which owns the guard.
    explicit LongTextGuard(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Paste(bool selection);

    QLineEdit *edit;
};

// Tells the user, once the current event is handled, that only the first
// maxLength characters of what was typed or pasted into edit were taken.
void TellWhatWasTaken(QWidget *edit, int maxLength);

} // namespace korvane
