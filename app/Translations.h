#pragma once
// The program's translations: one .qm file per language in share/corvex/translations, found
// relative to the executable (the build tree has the same layout as an installed prefix).
#include <QLocale>
#include <QString>

class QCoreApplication;

// The folder the .qm files are looked for in.
QString TranslationsFolder();

// Installs the translation for eLocale's languages (the first that has one); without one the
// program stays English. True when a translation was installed.
bool InstallTranslations(QCoreApplication& app, const QLocale& eLocale = QLocale::system());
