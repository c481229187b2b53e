// SPDX-License-Identifier: MIT

#pragma once

// The program's accessible interfaces, one kind of control to a file
// (AccessibleLineEdit.cpp, AccessiblePlainTextView.cpp,
// AccessibleComboBox.cpp), which AccessibleControls.cpp installs, and what
// they share. Each maker gives the interface for object, or nothing when
// object is not of its kind. Not for use outside widgets/.

#include "widgets/AccessibleControls.h"

#include <QAccessible>
#include <QString>

class QObject;

namespace korvane {

// A QLineEdit or a LongLineEdit.
QAccessibleInterface *AccessibleLineEditOf(QObject *object);
// A read-only QPlainTextEdit.
QAccessibleInterface *AccessiblePlainTextViewOf(QObject *object);
// A drop-down list that cannot be typed into, or its popup view.
QAccessibleInterface *AccessibleComboBoxOf(QObject *object);

// Boundaries whose piece is the whole of a one-line text.
bool IsWholeLine(QAccessible::TextBoundaryType boundary);
// The text of piece, its ends given back as a text interface gives them.
QString PieceText(const QString &text, TextPiece piece, int *startOffset, int *endOffset);

} // namespace korvane
