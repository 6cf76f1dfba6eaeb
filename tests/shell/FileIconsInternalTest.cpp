#include "shell/mFileIconsInternal.h"

#include "FileIconsTestSupport.h"
#include "common/CorvexError.h"
#include "platform/shellinfo/ShellInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace mFileIcons;

struct PathCase {
    const char* sFolder;
    const char* sKey;
    const char* sExpected; // null: refused
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    const std::string sKey = c.sKey;
    return os << c.sFolder << " + " << (sKey.size() > 24 ? sKey.substr(0, 24) + "..." : sKey);
}

class TempFilePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(TempFilePaths, OneSeparatorBeforeTheName)
{
    const PathCase c = GetParam();
    const QString sFolder = QString::fromUtf8(c.sFolder);
    const QString sKey = QString::fromUtf8(c.sKey);
    if (c.sExpected)
        EXPECT_EQ(TempFilePath(sFolder, sKey), QString::fromUtf8(c.sExpected));
    else
        EXPECT_THROW(TempFilePath(sFolder, sKey), CorvexError);
}

const std::string kLongKey = "." + std::string(300, 'Z');

INSTANTIATE_TEST_SUITE_P(Table, TempFilePaths, ::testing::Values(
    PathCase{"/run/user/1/corvex/", ".TXT", "/run/user/1/corvex/CRVXTEMP.TXT"},
    PathCase{"/run/user/1/corvex", ".TXT", "/run/user/1/corvex/CRVXTEMP.TXT"},
    PathCase{"/t/", ".", "/t/CRVXTEMP."},
    PathCase{"/t/", ".Ü", "/t/CRVXTEMP.Ü"},
    PathCase{"/t/", kLongKey.c_str(), nullptr},
    PathCase{"/t/", ".A/../../B", nullptr},
    PathCase{"/t/", ".A\\B", nullptr}));

TEST(TempFilePaths, NameAndPathLimits)
{
    auto key = [](int n, QChar c) { return QStringLiteral(".") + QString(n, c); };
    const QChar z = QLatin1Char('Z');
    // A file name holds 255 bytes: "CRVXTEMP" and a key of 247.
    const QString sShort = QStringLiteral("/t/");
    EXPECT_NO_THROW(TempFilePath(sShort, key(246, z)));
    EXPECT_THROW(TempFilePath(sShort, key(247, z)), CorvexError);
    // The limit counts bytes of the 8-bit form: two for each of these letters.
    EXPECT_NO_THROW(TempFilePath(sShort, key(123, QChar(0xDC))));
    EXPECT_THROW(TempFilePath(sShort, key(124, QChar(0xDC))), CorvexError);
    // A path holds 259 bytes: after a folder of 100 and "CRVXTEMP", a key of 151.
    const QString sLong = QStringLiteral("/") + QString(98, QLatin1Char('f')) + QStringLiteral("/");
    EXPECT_NO_THROW(TempFilePath(sLong, key(150, z)));
    EXPECT_THROW(TempFilePath(sLong, key(151, z)), CorvexError);
}

TEST(TempFolder, IsTheSystemsPrivateFolder)
{
    char sBuffer[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, sBuffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(GetTempFolder(), QString::fromLocal8Bit(sBuffer, n));
}

class WriteTempFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_Dir;
    QString Path(const char* sName) const { return m_Dir.filePath(QString::fromLatin1(sName)); }
};

TEST_F(WriteTempFileTest, WritesTheFourBytes)
{
    const QString sPath = Path("CRVXTEMP.TXT");
    WriteTempFile(sPath);
    QFile file(sPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("TEMP"));
}

TEST_F(WriteTempFileTest, NeverThroughWhatIsAlreadyThere)
{
    const QString sTarget = Path("target");
    {
        QFile target(sTarget);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("SECRET");
    }
    const QString sLink = Path("CRVXTEMP.LNK");
    const QString sDangling = Path("CRVXTEMP.DNG");
    const QString sPlain = Path("CRVXTEMP.OLD");
    ASSERT_TRUE(QFile::link(sTarget, sLink));
    ASSERT_TRUE(QFile::link(Path("made"), sDangling));
    ASSERT_TRUE(QFile::copy(sTarget, sPlain));
    for (const QString& sPath : {sLink, sDangling, sPlain})
        EXPECT_THROW(WriteTempFile(sPath), CorvexError) << sPath.toStdString();
    QFile target(sTarget);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("SECRET"));
    EXPECT_FALSE(QFileInfo::exists(Path("made"))) << "a dangling link's target is not created";
}

TEST_F(WriteTempFileTest, DeleteFileQuietlyRemovesLinksNotTargets)
{
    const QString sTarget = Path("target");
    WriteTempFile(sTarget);
    const QString sLink = Path("link");
    ASSERT_TRUE(QFile::link(sTarget, sLink));
    DeleteFileQuietly(sLink);
    EXPECT_FALSE(QFileInfo(sLink).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(sTarget));
    DeleteFileQuietly(Path("never there"));
    DeleteFileQuietly(QString());
    DeleteFileQuietly(sTarget);
    EXPECT_FALSE(QFileInfo::exists(sTarget));
}

TEST_F(WriteTempFileTest, ShellIconAndTypeName)
{
    const QString sPath = Path("CRVXTEMP.TXT");
    WriteTempFile(sPath);
    EXPECT_EQ(FileIconPicture(sPath, 1).Image().size(), QSize(16, 16));
    EXPECT_EQ(FileIconPicture(sPath, 0).Image().size(), QSize(16, 16));
    EXPECT_EQ(FileIconPicture(sPath, 2).Image().size(), QSize(32, 32));
    EXPECT_EQ(FileTypeName(sPath), QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment());

    const QString sMissing = Path("CRVXTEMP.GONE");
    EXPECT_TRUE(FileIconPicture(sMissing, 1).IsNothing());
    EXPECT_EQ(FileTypeName(sMissing), QString());
}

TEST(IconToPicture, OwnsTheIcon)
{
    EXPECT_TRUE(IconToPicture(nullptr).IsNothing());
    SHFILEINFOA info{};
    const QByteArray folder = QFile::encodeName(GetTempFolder());
    ASSERT_NE(SHGetFileInfoA(folder.constData(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON), 0u);
    {
        const StdPicture picture = IconToPicture(info.hIcon);
        ASSERT_FALSE(picture.IsNothing());
        EXPECT_EQ(picture.Handle(), info.hIcon);
    }
    EXPECT_EQ(DestroyIcon(info.hIcon), 0) << "went with the picture";
}

} // namespace
