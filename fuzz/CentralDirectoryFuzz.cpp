// The directory reader and the listing (with its details) on the fuzzer's bytes: no crash,
// no read out of bounds, and what it reports is consistent: names, link targets and the
// comment are well-formed UTF-8, member data limits lie inside the file.
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "directory/CentralDirectory.h"
#include "list/Listing.h"
#include "directory/MemberName.h"
#include "system/Reporter.h"

namespace {

int32_t Print(const char* s, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) < 0x20)
            corvexfuzz::Broken("a control character in a message");
    return 0;
}

void Entry(uint64_t, uint64_t, int32_t, int32_t month, int32_t, int32_t, int32_t, int32_t, int32_t, const char* p,
           const char*, uint32_t, int32_t)
{
    if (month < 0 || month > 15 || !crvx::IsValidUtf8(p))
        corvexfuzz::Broken("a listing entry out of range");
}

void Details(void*, const MemberDetails* d)
{
    if (!d->Path || !crvx::IsValidUtf8(d->Path) || (d->LinkTarget && !crvx::IsValidUtf8(d->LinkTarget)) ||
        d->Encryption < EncryptionNone || d->Encryption > EncryptionOther)
        corvexfuzz::Broken("member details out of range");
    if (d->LinkTarget)
        for (const char* c = d->LinkTarget; *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x20)
                corvexfuzz::Broken("a control character in a link target");
}

void Archive(void*, const ArchiveDetails* a)
{
    if (!a->Comment || !crvx::IsValidUtf8(a->Comment) || !a->NameEncoding || !*a->NameEncoding ||
        a->BytesAhead > a->ArchiveSize)
        corvexfuzz::Broken("archive details out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvexfuzz::MemoryFile file(data, size);
    if (!file.Ok())
        return 0;
    crvx::CentralDirectory cd;
    if (!cd.Open(file.Path())) {
        if (!cd.Members().empty() || cd.Problem().empty())
            corvexfuzz::Broken("a failed open without a reason, or with members");
        return 0;
    }
    if (cd.DirectoryOffset() > cd.FileSize())
        corvexfuzz::Broken("the directory starts past the end of the file");
    cd.BuildLayout();
    for (const crvx::Member& m : cd.Members()) {
        const std::string_view name = cd.Name(m);
        if (!crvx::IsValidUtf8(name))
            corvexfuzz::Broken("an ill-formed name crosses the interface");
        if (std::strlen(cd.NameZ(m)) > name.size())
            corvexfuzz::Broken("a name without its end");
        bool shared = false;
        if (cd.DataLimit(m, shared) > cd.DirectoryOffset())
            corvexfuzz::Broken("member data may run into the directory");
        cd.IsFolder(m);
        const std::string record = cd.RawRecord(m);
        if (!record.empty() && record.size() < 46)
            corvexfuzz::Broken("a record shorter than its fixed part");
    }
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = Print;
    callbacks.DirectoryEntryCallback = Entry;
    crvx::Reporter reporter(Print, 0);
    UnzipExtras extras{};
    extras.StructureSize = sizeof extras;
    extras.MemberDetailsCallback = Details;
    extras.ArchiveDetailsCallback = Archive;
    crvx::RunListing(cd, callbacks, &extras, reporter);
    return 0;
}
