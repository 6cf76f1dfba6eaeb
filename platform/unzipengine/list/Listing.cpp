#include "list/Listing.h"

#include <limits>
#include <memory>
#include <string>

#include "decode/Decoder.h"
#include "directory/ZipFields.h"
#include "directory/MemberName.h"
#include "read/MemberReader.h"
#include "read/MemberSinks.h"
#include "system/MemoryBudget.h"

namespace crvx {

int32_t PercentSaved(uint64_t uncompressed, uint64_t compressed)
{
    if (uncompressed == 0)
        return 0;
    __int128 saved = static_cast<__int128>(uncompressed) - static_cast<__int128>(compressed);
    __int128 scaled = saved * 100;
    __int128 half = uncompressed / 2;
    __int128 percent = (scaled >= 0 ? scaled + half : scaled - half) / uncompressed;
    if (percent < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(percent);
}

namespace {

constexpr size_t kMaxLinkTarget = 4096;
constexpr uint16_t kStrongEncryption = 0x40;

int32_t EncryptionOf(const Member& m)
{
    if (!m.IsEncrypted())
        return EncryptionNone;
    if (m.flags & kStrongEncryption)
        return EncryptionOther;
    if (m.aesVersion == 0)
        return EncryptionZipCrypto;
    if ((m.aesVersion == 1 || m.aesVersion == 2) && m.aesStrength >= 1 && m.aesStrength <= 3)
        return EncryptionAes128 + (m.aesStrength - 1);
    return EncryptionOther;
}

// The further facts of the members, with what reading a link's target needs, made at the
// first link.
class DetailsReporter {
public:
    DetailsReporter(CentralDirectory& cd, const UnzipExtras& extras) : m_cd(cd), m_extras(extras) {}

    void Report(const Member& m, size_t index)
    {
        MemberDetails d{};
        d.StructureSize = sizeof d;
        d.Method = m.method;
        d.HasUnixMode = m.HasUnixMode() ? 1 : 0;
        d.UnixMode = m.HasUnixMode() ? m.UnixMode() : 0;
        d.Encryption = EncryptionOf(m);
        d.Zip64 = m.uncompressedSize >= kZip64Marker || m.compressedSize >= kZip64Marker ||
                          m.localOffset >= kZip64Marker
                      ? 1
                      : 0;
        d.LocalHeaderOffset = m.localOffset;
        d.Path = m_cd.NameZ(m);
        std::string target;
        if (m.IsSymlink()) {
            target = LinkTarget(m, index);
            d.LinkTarget = target.c_str();
        }
        m_extras.MemberDetailsCallback(m_extras.pContext, &d);
    }

private:
    // The link's data is its target; what cannot be read (encrypted, damaged, too long)
    // gives an empty target, never a failed listing.
    std::string LinkTarget(const Member& m, size_t index)
    {
        if (m.IsEncrypted() || m.uncompressedSize > kMaxLinkTarget)
            return {};
        if (!m_reader) {
            m_cd.BuildLayout();
            m_reader = std::make_unique<MemberReader>(m_cd, m_budget);
        }
        TextSink sink(kMaxLinkTarget);
        if (m_reader->Read(index, {}, sink).status != ReadStatus::Ok)
            return {};
        std::string valid(3 * sink.Text().size(), '\0');
        valid.resize(CopyValidUtf8(sink.Text(), valid.data()));
        return EscapeControls(valid);
    }

    CentralDirectory& m_cd;
    const UnzipExtras& m_extras;
    MemoryBudget m_budget = MemoryBudget(64ull << 20);
    std::unique_ptr<MemberReader> m_reader;
};

void ReportArchive(const CentralDirectory& cd, const UnzipExtras& extras)
{
    ArchiveDetails a{};
    a.StructureSize = sizeof a;
    a.Zip64 = cd.HasZip64End() ? 1 : 0;
    a.ArchiveSize = cd.FileSize();
    a.BytesAhead = cd.BytesAhead();
    a.MemberCount = cd.Members().size();
    a.Comment = cd.Comment().c_str();
    a.NameEncoding = cd.NameEncodingUsed().c_str();
    extras.ArchiveDetailsCallback(extras.pContext, &a);
}

}  // namespace

void RunListing(CentralDirectory& cd, EngineCallbacks& callbacks, const UnzipExtras* pExtras, Reporter& reporter)
{
    uint64_t totalUncompressed = 0, totalCompressed = 0;
    const auto& members = cd.Members();
    if (pExtras && pExtras->ArchiveDetailsCallback)
        ReportArchive(cd, *pExtras);
    std::unique_ptr<DetailsReporter> details;
    if (pExtras && pExtras->MemberDetailsCallback)
        details = std::make_unique<DetailsReporter>(cd, *pExtras);
    if (callbacks.DirectoryEntryCallback || details) {
        for (size_t index = 0; index < members.size(); ++index) {
            const Member& m = members[index];
            if (!callbacks.DirectoryEntryCallback) {
                details->Report(m, index);
                continue;
            }
            // The DOS date and time are local time already: no conversion.
            const DosDateTime t = SplitDosDateTime(m.dosDate, m.dosTime);
            int32_t flag = cd.IsFolder(m) ? 'd' : m.IsSymlink() ? 'l' : ' ';
            callbacks.DirectoryEntryCallback(
                m.uncompressedSize, m.compressedSize, PercentSaved(m.uncompressedSize, m.compressedSize),
                t.month, t.day, t.year, t.hour, t.minute, flag, cd.NameZ(m), MethodName(m.method), m.crc,
                m.IsEncrypted() ? 'E' : ' ');
            if (details)
                details->Report(m, index);
        }
    }
    for (const Member& m : members) {
        totalUncompressed += m.uncompressedSize;
        totalCompressed += m.compressedSize;
    }
    callbacks.Results.MembersSeen = static_cast<uint32_t>(members.size());
    callbacks.Results.MembersDone = static_cast<uint32_t>(members.size());
    if (cd.Damaged())
        reporter.Problem(cd.Problem(), EngineDamaged);
    reporter.Summary(std::to_string(members.size()) + (members.size() == 1 ? " member, " : " members, ") +
                     std::to_string(totalUncompressed) + " bytes, " + std::to_string(totalCompressed) +
                     " bytes packed (" + std::to_string(PercentSaved(totalUncompressed, totalCompressed)) +
                     "% saved)");
}

}  // namespace crvx
