#include "app/ArchiveProperties.h"

#include "archive/cUnzip.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <vector>

namespace {

QString EncryptionName(int32_t eEncryption)
{
    switch (eEncryption) {
    case EncryptionZipCrypto: return QStringLiteral("ZipCrypto");
    case EncryptionAes128: return QStringLiteral("AES-128");
    case EncryptionAes192: return QStringLiteral("AES-192");
    case EncryptionAes256: return QStringLiteral("AES-256");
    default: return QStringLiteral("?");
    }
}

// "name (count)", most frequent first, ties by name.
QStringList Counted(const QMap<QString, int64_t>& hCounts)
{
    std::vector<std::pair<QString, int64_t>> v(hCounts.keyValueBegin(), hCounts.keyValueEnd());
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList vOut;
    for (const auto& [sName, lCount] : v)
        vOut << QStringLiteral("%1 (%2)").arg(sName).arg(lCount);
    return vOut;
}

} // namespace

ArchiveProperties ArchiveProperties::Collect(const cUnzip& c)
{
    ArchiveProperties p;
    p.sPath = c.ZipFile();
    p.lSizeOnDisk = c.ArchiveKnown() && c.ArchiveSize() > 0 ? static_cast<int64_t>(c.ArchiveSize())
                                                           : QFileInfo(p.sPath).size();
    QMap<QString, int64_t> hMethods;
    QMap<QString, int64_t> hEncryptions;
    for (int32_t i = 1; i <= c.FileCount(); ++i) {
        if (c.FileIsLink(i))
            ++p.lLinks;
        else
            ++p.lFiles;
        p.lUnpacked += c.FileSize(i);
        p.lPacked += c.FilePackedSize(i);
        ++hMethods[c.FileCompressionMethod(i)];
        if (c.FileEncryption(i) == EncryptionOther)
            ++hEncryptions[QCoreApplication::translate("ArchiveProperties", "Other")];
        else if (c.FileEncryption(i) != EncryptionNone)
            ++hEncryptions[EncryptionName(c.FileEncryption(i))];
        else if (c.FileEncrypted(i))
            ++hEncryptions[QStringLiteral("?")];
    }
    // Folder members add no entry; the engine counts every member.
    if (c.ArchiveKnown() && c.ArchiveMemberCount() > static_cast<uint64_t>(c.FileCount()))
        p.lFolders = static_cast<int64_t>(c.ArchiveMemberCount()) - c.FileCount();
    p.vMethods = Counted(hMethods);
    p.vEncryptions = Counted(hEncryptions);
    p.bZip64 = c.ArchiveZip64();
    p.lBytesAhead = c.ArchiveBytesAhead();
    p.sComment = c.ArchiveComment();
    p.sNameEncoding = c.ArchiveNameEncoding();
    return p;
}

int ArchiveProperties::RatioPercent() const
{
    if (lUnpacked <= 0)
        return 0;
    return static_cast<int>((100 * (lUnpacked - std::min(lPacked, lUnpacked)) + lUnpacked / 2) / lUnpacked);
}
