#pragma once
// The fonts the dialog's controls ask for by name. Debian's fonts-wine keeps Tahoma, Marlett
// and MS Sans Serif where fontconfig does not look, so they are registered with Qt the first
// time they are asked for and the family is missing.
#include <QFont>

namespace dialogfonts {

// True when sFamily is known to Qt, after trying to register it from the wine font folder.
bool EnsureFamily(const QString& sFamily);

// The scalable face that stands in for a bitmap face where the screen's scale would leave the
// bitmap's glyphs unreadable: Tahoma, else the system's own.
QString ScalableStandIn();

// Tahoma 8.25 pt, the windows' font.
QFont Tahoma();
// MS Sans Serif 8.25 pt (a bitmap face: at a scale other than 1 the scalable stand-in).
QFont MsSansSerif();

} // namespace dialogfonts
