#pragma once

// The fonts that the windows were designed with.

#include <QFont>
#include <QString>
#include <QStringList>

// Makes the free faces named like the designed ones usable where they are
// installed (Debian's fonts-wine keeps Tahoma and MS Sans Serif outside the
// system's font folders). Once, before the first window.
void LoadDesignFaces();

// family at 8 points, a sans-serif face where the family is missing.
QFont DesignFont(const QString &family);

// Courier New for the edits and the log, or, where it is missing, the faces
// made to stand in for it, then the system's fixed-pitch font; 8 points.
QFont FixedPitchDesignFont();
QStringList FixedPitchFamilies();
