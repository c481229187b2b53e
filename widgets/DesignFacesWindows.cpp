#include "widgets/DesignFont.h"

#include <windows.h>

// Windows has the designed faces itself.
void LoadDesignFaces()
{
}

QStringList DialogFamilies()
{
    QStringList families;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        families << QString::fromWCharArray(metrics.lfMessageFont.lfFaceName);
    // Wine draws its dialogs with faces that it lists to no program; it lists
    // the faces of the system it runs on, where Liberation Sans has Arial's
    // measures.
    families << QStringLiteral("Arial") << QStringLiteral("Liberation Sans");
    return families;
}
