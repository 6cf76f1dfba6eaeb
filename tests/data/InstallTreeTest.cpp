// The tree `cmake --install` makes: every file where the desktop and the program look for it,
// the program finding its private engine from there, the file-type association and the icon
// through the theme.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

const QString kId = QStringLiteral("org.corvex.Corvex");

struct ToolRun {
    int iExitCode = -1;
    QString sOut;
    QString sErr;
};

ToolRun RunTool(const QString& sProgram, const QStringList& vArguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(sProgram, vArguments);
    ToolRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.sErr = QStringLiteral("timed out");
        return r;
    }
    r.iExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.sOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.sErr = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

class InstallTreeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString sWork = qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath());
        s_pPrefix = new QTemporaryDir(sWork + QStringLiteral("/prefix-XXXXXX"));
        ASSERT_TRUE(s_pPrefix->isValid());
        const ToolRun r = RunTool(QStringLiteral(CORVEX_CMAKE),
                              {QStringLiteral("--install"), QStringLiteral(CORVEX_BUILD_DIR), QStringLiteral("--prefix"),
                               s_pPrefix->path()});
        ASSERT_EQ(r.iExitCode, 0) << r.sOut.toStdString() << r.sErr.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_pPrefix;
        s_pPrefix = nullptr;
    }

    static QString Prefix() { return s_pPrefix->path(); }

    static std::set<QString> InstalledFiles()
    {
        std::set<QString> vFiles;
        QDirIterator it(Prefix(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            vFiles.insert(QDir(Prefix()).relativeFilePath(it.next()));
        return vFiles;
    }

    static QTemporaryDir* s_pPrefix;
};

QTemporaryDir* InstallTreeTest::s_pPrefix = nullptr;

TEST_F(InstallTreeTest, EveryFileInItsPlaceAndNothingElse)
{
    const QString sEngineDir = QStringLiteral(CORVEX_ENGINE_DIR);
    std::set<QString> vExpected = {
        QStringLiteral("bin/corvex"),
        sEngineDir + QStringLiteral("/libcrvxzip10.so"),
        QStringLiteral("share/applications/") + kId + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + kId + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/") + kId + QStringLiteral(".svg"),
        QStringLiteral("share/man/man1/corvex.1.gz"),
        QStringLiteral("share/doc/corvex/copyright"),
        QStringLiteral("share/doc/corvex/changelog.gz"),
        QStringLiteral("share/kio/servicemenus/corvex-actions.desktop"),
        QStringLiteral("share/nemo/actions/corvex-test.nemo_action"),
        QStringLiteral("share/nemo/actions/corvex-extract-here.nemo_action"),
        QStringLiteral("share/nemo/actions/corvex-extract-to-folder.nemo_action"),
    };
    for (const int iSize : {16, 24, 32, 48, 64, 128, 256})
        vExpected.insert(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(iSize) + kId + QStringLiteral(".png"));
    for (const char* sLanguage : CORVEX_TRANSLATIONS)
        vExpected.insert(QStringLiteral("share/corvex/translations/corvex_%1.qm").arg(QLatin1String(sLanguage)));

    const std::set<QString> vFiles = InstalledFiles();
    for (const QString& s : vExpected)
        EXPECT_TRUE(vFiles.count(s)) << "missing: " << s.toStdString();
    for (const QString& s : vFiles)
        EXPECT_TRUE(vExpected.count(s)) << "not expected: " << s.toStdString();

    EXPECT_TRUE(sEngineDir.startsWith(QStringLiteral("lib/"))) << sEngineDir.toStdString();
    EXPECT_TRUE(sEngineDir.endsWith(QStringLiteral("/corvex"))) << sEngineDir.toStdString();
    EXPECT_TRUE(QFileInfo(Prefix() + QStringLiteral("/bin/corvex")).isExecutable());
    const QByteArray sLicense = [] {
        QFile f(Prefix() + QStringLiteral("/share/doc/corvex/copyright"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Machine-readable, naming the program's licence and the code compiled in from elsewhere.
    EXPECT_TRUE(sLicense.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    EXPECT_TRUE(sLicense.contains("Copyright: 2026 The Corvex authors"));
    EXPECT_TRUE(sLicense.contains("License: Expat\n Permission is hereby granted"));
    EXPECT_TRUE(sLicense.contains("robin-map"));
}

TEST_F(InstallTreeTest, ProgramFindsItsPrivateEngineWhereverThePrefixIs)
{
    // Moved after installing: nothing may point back into the build tree or the old prefix.
    const QString sMoved = Prefix() + QStringLiteral("-moved");
    ASSERT_TRUE(QDir().rename(Prefix(), sMoved));
    const auto moveBack = qScopeGuard([&] { QDir().rename(sMoved, Prefix()); });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    const QString sProgram = sMoved + QStringLiteral("/bin/corvex");
    const ToolRun found = RunTool(sProgram, {QStringLiteral("--version")}, env);
    EXPECT_EQ(found.iExitCode, 0) << found.sOut.toStdString() << found.sErr.toStdString();
    EXPECT_TRUE(found.sOut.contains(QStringLiteral("Unzip engine "))) << found.sOut.toStdString();
    EXPECT_FALSE(found.sOut.contains(QStringLiteral("not available"))) << found.sOut.toStdString();

    // Without the private folder the loader's own message says the engine is missing: the
    // folder, not some other copy, was what the program found.
    const QString sEngineDir = sMoved + QLatin1Char('/') + QStringLiteral(CORVEX_ENGINE_DIR);
    ASSERT_TRUE(QDir().rename(sEngineDir, sEngineDir + QStringLiteral(".away")));
    const ToolRun missing = RunTool(sProgram, {QStringLiteral("--version")}, env);
    QDir().rename(sEngineDir + QStringLiteral(".away"), sEngineDir);
    EXPECT_EQ(missing.iExitCode, 1);
    EXPECT_TRUE(missing.sOut.contains(QStringLiteral("libcrvxzip10.so"))) << missing.sOut.toStdString();
}

TEST_F(InstallTreeTest, DesktopFindsTheEntryForZipAndTheIconInTheTheme)
{
    // A desktop whose only data folder is the prefix, with its own (empty) user settings.
    const QString sWork = qEnvironmentVariable("CORVEX_TEST_WORK", QDir::tempPath());
    QTemporaryDir home(sWork + QStringLiteral("/xdg-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), Prefix() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    QDir().mkpath(home.filePath(QStringLiteral("config")));

    const QString sEntry = kId + QStringLiteral(".desktop");
    for (const char* sType : {"application/zip", "application/x-zip-compressed"}) {
        const ToolRun set = RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), sEntry, QLatin1String(sType)}, env);
        ASSERT_EQ(set.iExitCode, 0) << set.sErr.toStdString();
        const ToolRun query = RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                               QLatin1String(sType)}, env);
        EXPECT_EQ(query.iExitCode, 0) << query.sErr.toStdString();
        EXPECT_EQ(query.sOut.trimmed(), sEntry) << sType;
    }

    // The theme lookup sees the installed hicolor icons, at the sizes a desktop asks for; the
    // theme's index comes from the system, as on a desktop with the prefix added to its data.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/share/icons/hicolor/index.theme")));
    QIcon::setThemeSearchPaths({Prefix() + QStringLiteral("/share/icons"), QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(kId);
    ASSERT_FALSE(icon.isNull());
    for (const int iSize : {16, 48, 256})
        EXPECT_EQ(icon.pixmap(iSize, iSize).width(), iSize) << iSize;
}

} // namespace
