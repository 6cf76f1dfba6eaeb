#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/ShellInfo.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FileCase {
    const char* sTest;
    const char* sName;
    QByteArray content;
    const char* sMimeType; // what the shared MIME database should make of it
};

std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.sTest; }

class FileInfoCases : public ::testing::TestWithParam<FileCase> {
protected:
    QByteArray WriteFile(const FileCase& c)
    {
        const QString sPath = m_Dir.filePath(QString::fromUtf8(c.sName));
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        return QFile::encodeName(sPath);
    }
    QTemporaryDir m_Dir;
};

TEST_P(FileInfoCases, TypeNameFromTheMimeDatabase)
{
    const FileCase c = GetParam();
    const QByteArray path = WriteFile(c);
    SHFILEINFOA info;
    std::memset(&info, 'x', sizeof info);
    ASSERT_NE(SHGetFileInfoA(path.constData(), 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
    const QString sExpected = QMimeDatabase().mimeTypeForName(QString::fromLatin1(c.sMimeType)).comment();
    ASSERT_FALSE(sExpected.isEmpty());
    EXPECT_EQ(QString::fromLocal8Bit(info.szTypeName, qstrnlen(info.szTypeName, 80)), sExpected);
    EXPECT_LT(qstrnlen(info.szTypeName, 80), 80u) << "zero-terminated";
    EXPECT_EQ(info.hIcon, nullptr) << "no icon asked for";
}

TEST_P(FileInfoCases, SmallAndLargeIcons)
{
    const QByteArray path = WriteFile(GetParam());
    for (const auto& [uFlags, lSize] : {std::pair{SHGFI_ICON | SHGFI_SMALLICON, 16},
                                        std::pair{SHGFI_ICON | SHGFI_LARGEICON, 32}}) {
        SHFILEINFOA info{};
        ASSERT_NE(SHGetFileInfoA(path.constData(), 0, &info, sizeof info, uFlags), 0u);
        ASSERT_NE(info.hIcon, nullptr);
        const QImage image = ImageFromIcon(info.hIcon);
        EXPECT_EQ(image.size(), QSize(lSize, lSize));
        EXPECT_EQ(info.szTypeName[0], '\0') << "no type name asked for";
        EXPECT_EQ(DestroyIcon(info.hIcon), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileInfoCases, ::testing::Values(
    FileCase{"ByName", "notes.txt", "hello", "text/plain"},
    FileCase{"NameWinsOverContent", "data.zip", "TEMP", "application/zip"},
    FileCase{"UpperCaseName", "CRVXTEMP.PDF", "TEMP", "application/pdf"},
    FileCase{"TextWithoutAKnownName", "CRVXTEMP.PROFILE", "TEMP", "text/plain"},
    FileCase{"PngByContent", "picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
    FileCase{"ZipByContent", "archive", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10), "application/zip"},
    FileCase{"ScriptByContent", "run", "#!/bin/sh\necho hi\n", "application/x-shellscript"}),
    [](const auto& info) { return std::string(info.param.sTest); });

TEST(FileInfo, IconsComeFromTheThemeByType)
{
    // Our own fallback is one picture for everything; the theme has one per type.
    QTemporaryDir dir;
    auto iconOf = [&](const char* sName) {
        const QString sPath = dir.filePath(QString::fromLatin1(sName));
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("TEMP");
        file.close();
        SHFILEINFOA info{};
        EXPECT_NE(SHGetFileInfoA(QFile::encodeName(sPath).constData(), 0, &info, sizeof info,
                                 SHGFI_ICON | SHGFI_SMALLICON), 0u);
        const QImage image = ImageFromIcon(info.hIcon);
        DestroyIcon(info.hIcon);
        return image;
    };
    const QImage text = iconOf("a.txt");
    const QImage zip = iconOf("a.zip");
    const QImage pdf = iconOf("a.pdf");
    EXPECT_NE(text, zip);
    EXPECT_NE(text, pdf);
    EXPECT_NE(zip, pdf);
}

TEST(FileInfo, FolderIsDescribedToo)
{
    QTemporaryDir dir;
    SHFILEINFOA info{};
    ASSERT_NE(SHGetFileInfoA(QFile::encodeName(dir.path()).constData(), 0, &info, sizeof info,
                             SHGFI_TYPENAME), 0u);
    EXPECT_EQ(QString::fromLocal8Bit(info.szTypeName),
              QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment());
}

TEST(FileInfo, RefusesMissingFilesAndBadArguments)
{
    QTemporaryDir dir;
    const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("gone.txt")));
    SHFILEINFOA info{};
    SetLastError(0);
    EXPECT_EQ(SHGetFileInfoA(missing.constData(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_TYPENAME), 0u);
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_EQ(info.hIcon, nullptr);

    const QByteArray here = QFile::encodeName(dir.path());
    EXPECT_EQ(SHGetFileInfoA(nullptr, 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
    EXPECT_EQ(SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
    EXPECT_EQ(SHGetFileInfoA(here.constData(), 0, nullptr, sizeof info, SHGFI_TYPENAME), 0u);
    EXPECT_EQ(SHGetFileInfoA(here.constData(), 0, &info, sizeof info - 1, SHGFI_TYPENAME), 0u);
    EXPECT_EQ(GetLastError(), 87u);
}

} // namespace
