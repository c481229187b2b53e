#include "widgets/DesignFont.h"

QFont DesignFont(const QString &family)
{
    QFont font(family);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
