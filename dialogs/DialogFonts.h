#pragma once
// The fonts the dialog's controls ask for by name. Debian's fonts-wine keeps Tahoma, Marlett
// and MS Sans Serif where fontconfig does not look, so they are registered with Qt the first
// time they are asked for and the family is missing.
#include <QFont>

namespace dialogfonts {

// True when sFamily is known to Qt, after trying to register it from the wine font folder.
bool EnsureFamily(const QString& sFamily);

// Tahoma 8.25 pt, the windows' font.
QFont Tahoma();
// MS Sans Serif 8.25 pt.
QFont MsSansSerif();

} // namespace dialogfonts
