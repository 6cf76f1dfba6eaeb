#include "Listing.h"

#include <limits>
#include <string>

#include "Decoder.h"
#include "ZipFields.h"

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

void RunListing(const CentralDirectory& cd, EngineCallbacks& callbacks, const UnzipExtras*, Reporter& reporter)
{
    uint64_t totalUncompressed = 0, totalCompressed = 0;
    const auto& members = cd.Members();
    if (callbacks.DirectoryEntryCallback) {
        for (const Member& m : members) {
            // The DOS date and time are local time already: no conversion.
            const DosDateTime t = SplitDosDateTime(m.dosDate, m.dosTime);
            int32_t flag = cd.IsFolder(m) ? 'd' : m.IsSymlink() ? 'l' : ' ';
            callbacks.DirectoryEntryCallback(
                m.uncompressedSize, m.compressedSize, PercentSaved(m.uncompressedSize, m.compressedSize),
                t.month, t.day, t.year, t.hour, t.minute, flag, cd.NameZ(m), MethodName(m.method), m.crc,
                m.IsEncrypted() ? 'E' : ' ');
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
