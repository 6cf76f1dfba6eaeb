/*
 * Builds the zip that the window benchmarks list, or hands back the one an earlier run left in the
 * same folder.
 */
#include "bench/app/ListArchive.h"

#include "tests/support/ArchiveBuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>

QString DataFolder()
{
    const QString sData = qEnvironmentVariable("CORVEX_BENCH_DATA");
    if (!sData.isEmpty())
        return sData;
    // An empty variable counts as unset, here and above.
    QString sCache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (sCache.isEmpty())
        sCache = QDir::homePath() + QStringLiteral("/.cache");
    return sCache + QStringLiteral("/corvex-bench/full");
}

QString ListArchive(const QString& sFolder, int lMembers)
{
    const QString sPath = sFolder + QStringLiteral("/list-%1.zip").arg(lMembers);
    // The name carries the member count, so a different size gets its own file.
    if (QFile::exists(sPath))
        return sPath;
    QDir().mkpath(sFolder);
    std::printf("making %s ...\n", qPrintable(sPath));
    std::fflush(stdout);
    testzip::Archive zip;
    char sName[64];
    // Member 12345 becomes tree/module345/file_0012345.txt, so neighbouring members land in
    // different folders.
    for (int i = 0; i < lMembers; ++i) {
        std::snprintf(sName, sizeof sName, "tree/module%03d/file_%07d.txt", i % 1000, i);
        zip.Add(testzip::File(sName, std::string()).With(testzip::Method::Stored));
    }
    // Written under another name first, so an interrupted run leaves no half archive behind.
    const std::string sTemp = QFile::encodeName(sPath).toStdString() + ".part";
    zip.WriteTo(sTemp);
    // The temporary file sits in the same folder, so this is a plain rename within one file
    // system.
    std::filesystem::rename(sTemp, QFile::encodeName(sPath).toStdString());
    return sPath;
}
