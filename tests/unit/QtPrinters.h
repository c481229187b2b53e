// SPDX-License-Identifier: MIT

#pragma once

// Lets GoogleTest print Qt strings in its failure messages.

#include <QString>
#include <QStringList>

#include <ostream>

namespace korvane {

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

} // namespace korvane
