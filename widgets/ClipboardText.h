// SPDX-License-Identifier: MIT

#pragma once

// Text from the clipboard or the X11 selection, read no further than a field
// can hold: a paste of 100 MB into a field of a few thousand characters costs
// those characters, not 100 MB.

#include <QClipboard>
#include <QString>

namespace korvane {

struct ClippedText
{
    QString text;      // at most the limit's UTF-16 code units
    bool more = false; // what was offered went on past the limit
};

// The clipboard's (or, for QClipboard::Selection, the selection's) text, cut
// at limit code units. On X11, when another program owns it and offers
// UTF-8, only as much is asked of it as the limit needs, over a connection
// of the reader's own, and the rest of the transfer is left; elsewhere (this
// program's own clipboard, Wayland, an owner that offers only other forms)
// Qt's whole text is read and cut.
ClippedText ClipboardText(QClipboard::Mode mode, qsizetype limit);

} // namespace korvane
