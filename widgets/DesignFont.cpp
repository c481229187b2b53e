// SPDX-License-Identifier: MIT

#include "widgets/DesignFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace korvane {

QFont DesignFont(const QString &family)
{
    // Tahoma is the face that Windows itself gives dialogs that ask for MS
    // Sans Serif at a scale it has no bitmaps for. Where it is missing too,
    // the system's own dialog face stands in, not whatever face comes first.
    QFont font;
    font.setFamilies(InstalledFamilies(QStringList{family, QStringLiteral("Tahoma")} + DialogFamilies()));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void UseDesignFontByDefault()
{
    // Top-level windows do not take their owner's font, so without this they
    // took Qt's default: a serif face on a Windows without Tahoma.
    QApplication::setFont(DesignFont(QStringLiteral("Tahoma")));
}

QStringList FixedPitchFamilies()
{
    // Looked up once: the system's choice does not change while the program runs.
    static const QStringList families =
        InstalledFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                           QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    return families;
}

QFont FixedPitchDesignFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies(FixedPitchFamilies());
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(8);
    return font;
}

} // namespace korvane
