#pragma once

// Keeps a line edit usable with texts of a million characters. QLineEdit
// inserts a paste as one undo step per character (minutes for a million) and
// lays out its whole line on every repaint, the cursor's blinks included. The
// guard pastes large texts in one step (which cannot be undone) cut at the
// edit's bound, and stops the cursor blinking while a long text has the focus.

#include <QObject>

class QLineEdit;

class LongTextGuard : public QObject
{
public:
    // Watches edit, which owns the guard.
    explicit LongTextGuard(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Paste(bool selection);
    void UpdateBlinking();

    QLineEdit *edit;
};

// Tells the user, once the current event is handled, that only the first
// maxLength characters of what was typed or pasted into edit were taken.
void TellWhatWasTaken(QLineEdit *edit);
