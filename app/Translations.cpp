#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QString TranslationsFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvex/translations"));
}

bool InstallTranslations(QCoreApplication& app, const QLocale& eLocale)
{
    // Owned by the application, so they live as long as the texts they translate.
    auto* pOwn = new QTranslator(&app);
    if (!pOwn->load(eLocale, QStringLiteral("corvex"), QStringLiteral("_"), TranslationsFolder())) {
        delete pOwn;
        return false;
    }
    QCoreApplication::installTranslator(pOwn);
    // Qt's own texts (standard buttons, file dialog) when the system has them.
    auto* pQt = new QTranslator(&app);
    if (pQt->load(eLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(pQt);
    else
        delete pQt;
    return true;
}
