// SPDX-License-Identifier: MIT

#include "widgets/ClipboardText.h"

#include <QGuiApplication>

namespace korvane {

ClippedText ClipboardText(QClipboard::Mode mode, qsizetype limit)
{
    // Qt reads the whole text before it is cut: with limit 3, "abcde" gives "abc" and more is
    // true.
    const QString text = QGuiApplication::clipboard()->text(mode);
    return {text.left(limit), text.size() > limit};
}

} // namespace korvane
