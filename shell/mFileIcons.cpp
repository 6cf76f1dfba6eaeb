#include "shell/mFileIcons.h"
#include "shell/mFileIconsInternal.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"
#include "platform/shellinfo/ShellInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

const QString& Source()
{
    static const QString sSource = ErrorSource(QStringLiteral(".mFileIcons"));
    return sSource;
}

constexpr int32_t kErrorInsufficientBuffer = 122;
constexpr int32_t kErrorBadPathName = 161;
constexpr qsizetype kMaxFileNameBytes = 255;

// Deletes the temporary file when the lookup ends, however it ends.
class TempFileGuard
{
public:
    explicit TempFileGuard(const QString& sPath) : m_sPath(sPath) {}
    ~TempFileGuard() { mFileIcons::DeleteFileQuietly(m_sPath); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    QString m_sPath;
};

} // namespace

namespace mFileIcons {

QString GetTempFolder()
{
    char sBuffer[MAX_PATH];
    const DWORD lLength = GetTempPathA(MAX_PATH, sBuffer);
    if (lLength == 0)
        throw CorvexError(static_cast<int32_t>(GetLastError()), Source(),
                          QCoreApplication::translate("mFileIcons", "The temporary folder is not available."));
    // A longer answer is the size it would need; the buffer holds nothing then.
    if (lLength >= MAX_PATH)
        throw CorvexError(kErrorInsufficientBuffer, Source(),
                          QCoreApplication::translate("mFileIcons", "The temporary folder's path is too long."));
    return FromAnsi(sBuffer, lLength);
}

QString TempFilePath(const QString& sFolder, const QString& sKey)
{
    // The key ends up in a file name: it must not lead into another folder.
    if (sKey.contains(QLatin1Char('/')) || sKey.contains(QLatin1Char('\\')))
        throw CorvexError(kErrorBadPathName, Source(), QCoreApplication::translate("mFileIcons", "Not a file type."));
    const QString sName = QStringLiteral("CRVXTEMP") + sKey;
    QString sPath = sFolder;
    if (!sPath.endsWith(QDir::separator()))
        sPath += QDir::separator();
    sPath += sName;
    if (ToAnsi(sName).size() > kMaxFileNameBytes || ToAnsi(sPath).size() >= MAX_PATH)
        throw CorvexError(kErrorBadPathName, Source(), QCoreApplication::translate("mFileIcons", "The file type is too long."));
    return sPath;
}

void WriteTempFile(const QString& sPath)
{
    QFile file(sPath);
    // NewOnly creates the file or fails: nothing already there, a link least of all, is
    // opened or written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write("TEMP", 4) != 4 || !file.flush())
        throw CorvexError(static_cast<int32_t>(file.error()), Source(), file.errorString());
}

void DeleteFileQuietly(const QString& sPath) noexcept
{
    try {
        if (!sPath.isEmpty())
            QFile::remove(sPath);
    } catch (...) {
    }
}

StdPicture FileIconPicture(const QString& sPath, int32_t lSize)
{
    const UINT uFlags = lSize == 2 ? SHGFI_ICON : SHGFI_ICON | SHGFI_SMALLICON;
    SHFILEINFOA record{};
    if (SHGetFileInfoA(ToAnsi(sPath).constData(), 0, &record, sizeof record, uFlags) != 0
        && record.hIcon)
        return IconToPicture(record.hIcon);
    return StdPicture();
}

QString FileTypeName(const QString& sPath)
{
    SHFILEINFOA record{};
    if (SHGetFileInfoA(ToAnsi(sPath).constData(), 0, &record, sizeof record, SHGFI_TYPENAME) == 0)
        return QString();
    // Up to the first NUL, or the whole field when it has none.
    return FromAnsiZ(record.szTypeName, sizeof record.szTypeName);
}

StdPicture IconToPicture(HICON hIcon)
{
    return hIcon ? StdPicture::FromIcon(hIcon) : StdPicture();
}

} // namespace mFileIcons

QString IconKeyForFile(const QString& sFileName, cImageList& ilsIcons, const QString& sDefaultKey)
{
    using namespace mFileIcons;
    try {
        const qsizetype lDot = sFileName.lastIndexOf(QLatin1Char('.'));
        const QString sKey = lDot < 0 ? QString() : sFileName.mid(lDot).toUpper();
        if (sKey.isEmpty() || sKey == QLatin1String(".EXE"))
            return sDefaultKey;
        if (ilsIcons.ListImages().Find(sKey))
            return sKey;

        const QString sPath = TempFilePath(GetTempFolder(), sKey);
        const TempFileGuard guard(sPath);
        DeleteFileQuietly(sPath);
        WriteTempFile(sPath);
        const StdPicture picture = FileIconPicture(sPath, 1);
        if (picture.IsNothing())
            return sDefaultKey;
        ilsIcons.ListImages().Add(sKey, picture);
        ilsIcons.ListImages().Item(sKey).SetTag(FileTypeName(sPath));
        return sKey;
    } catch (...) {
        // No icon is no reason to fail the listing: the entry gets the default picture.
        return sDefaultKey;
    }
}
