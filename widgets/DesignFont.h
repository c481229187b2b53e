#pragma once

// The fonts that the windows were designed with.

#include <QFont>
#include <QString>

// family at 8 points, a sans-serif face where the family is missing.
QFont DesignFont(const QString &family);
