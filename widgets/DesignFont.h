// SPDX-License-Identifier: MIT

#pragma once

// The fonts that the windows were designed with.

#include <QFont>
#include <QString>
#include <QStringList>

namespace korvane {

// Makes the free face named like the designed one usable where it is
// installed (Debian's fonts-wine keeps its Tahoma outside the system's font
// folders). Once, before the first window.
void LoadDesignFaces();

// What every window that chooses no face of its own draws in (the message
// boxes, the menus' drop-downs, a list's open choices): the windows' face,
// Tahoma with its fallbacks. Once, after LoadDesignFaces.
void UseDesignFontByDefault();

// The faces the system draws its own dialogs with, the first one first: on
// Windows its message font.
QStringList DialogFamilies();

// families without those that the system is sure it lacks. Qt searches every
// face it has for a stand-in when the first family asked for is missing,
// which under Wine (no Courier New) takes tens of milliseconds; a family that
// is asked for by name alone costs nothing.
QStringList InstalledFamilies(const QStringList &families);

// family at 8 points; Tahoma where the family is missing, then the system's
// dialog faces, then a sans-serif face.
QFont DesignFont(const QString &family);

// Courier New for the edits and the log, or, where it is missing, the faces
// made to stand in for it, then the system's fixed-pitch font; 8 points.
QFont FixedPitchDesignFont();
QStringList FixedPitchFamilies();

} // namespace korvane
