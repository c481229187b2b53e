// SPDX-License-Identifier: MIT

#include "widgets/AltLetterFilter.h"

#include <QKeyEvent>
#include <QWidget>

namespace korvane {

namespace {

// Takes key presses that carry text while Alt is held without Ctrl, before the edit sees them. Alt
// alone has no text and passes through.
class AltLetterFilter : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier) || key->text().isEmpty())
            return false;
        // Returning true keeps the key from the edit; leaving the event ignored lets Qt offer it
        // to the parent widgets.
        event->ignore();
        return true;
    }
};

} // namespace

void IgnoreAltLetters(QWidget *edit)
{
    // The edit owns its filter.
    auto *filter = new AltLetterFilter;
    filter->setParent(edit);
    edit->installEventFilter(filter);
}

} // namespace korvane
