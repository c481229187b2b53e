#include "widgets/DesignFont.h"

#include <QFile>
#include <QFontDatabase>

void LoadDesignFaces()
{
    static const bool loaded = [] {
        for (const char *file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
            const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
            if (QFile::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
        return true;
    }();
    (void)loaded;
}

QFont DesignFont(const QString &family)
{
    QFont font(family);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QStringList FixedPitchFamilies()
{
    // Looked up once: the system's choice does not change while the program runs.
    static const QStringList families = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                         QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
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
