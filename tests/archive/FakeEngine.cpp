/*
 * Implements the engine's two exported functions as a scripted fake: it records what the caller
 * passes in and plays prepared steps back through the caller's callbacks. Tests and exports share
 * one FakeEngineState. An unzip call first copies its arguments, then replays the script in order,
 * writes the prepared results and appends its record to vCalls. The script is not used up, so a
 * request made of several calls replays it in each. The state has no lock, so a test should fill
 * it before a call and read the records after it.
 */
#define CRVXZIP10_BUILDING
#include "tests/archive/FakeEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// Built on first use and kept for the whole process, so a script or record left by one test is
// still there for the next unless it is reset.
FakeEngineState& FakeEngine()
{
    static FakeEngineState s;
    return s;
}

namespace {

// The result has NAMELIST_SLOTS elements even for a null list, and an unused slot is nullopt. A
// null list thus looks like an empty one here, which is why Call records the null pointers
// separately.
std::vector<std::optional<std::string>> Slots(const NameList* pList)
{
    std::vector<std::optional<std::string>> v(NAMELIST_SLOTS);
    if (!pList)
        return v;
    for (int i = 0; i < NAMELIST_SLOTS; ++i)
        if (pList->Name[i])
            v[static_cast<size_t>(i)] = std::string(pList->Name[i]);
    return v;
}

// Keeps a null pointer apart from an empty string, so a test can tell "not given" from "given but
// empty".
std::optional<std::string> Text(const char* p)
{
    return p ? std::optional<std::string>(p) : std::nullopt;
}

// A missing record or flag counts as not stopped. The load is atomic because another thread may
// set the flag during the call.
bool StopSet(const UnzipExtras* pExtras)
{
    return pExtras && pExtras->pStop && std::atomic_ref<int32_t>(*pExtras->pStop).load() != 0;
}

// Answers are added to vAnswers in script order, and steps whose callback returns nothing add
// none. The basic callbacks must be set, which Call checks first, while a missing extra callback
// just skips its step.
void Replay(const FakeStep& s, const EngineCallbacks& cb, const UnzipExtras* pExtras, FakeCall& call)
{
    void* pContext = pExtras ? pExtras->pContext : nullptr;
    switch (s.eKind) {
    case FakeStep::Print:
        // The length comes from the script and not from the text, so the two can differ.
        call.vAnswers.push_back(cb.PrintCallback(s.sText.data(), s.lLength));
        break;
    case FakeStep::Replace:
        call.vAnswers.push_back(cb.ReplaceCallback(s.sText.c_str()));
        break;
    case FakeStep::Password: {
        // With a buffer size of 4 this makes XXXX and a zero. A callback that writes nothing is
        // recorded as XXXX, and one that writes "ab" with its terminator as ab.
        std::vector<char> buffer(static_cast<size_t>(s.lBufferSize) + 1, 'X');
        buffer.back() = '\0'; // the recording below never runs past the buffer
        call.vAnswers.push_back(cb.PasswordCallback(buffer.data(), s.lBufferSize, s.sPrompt.c_str(),
                                                    s.sText.empty() ? "member" : s.sText.c_str()));
        // The extra 1 keeps the terminating zero in the record.
        call.vPasswords.emplace_back(buffer.data(), std::strlen(buffer.data()) + 1);
        break;
    }
    case FakeStep::Service:
        call.vAnswers.push_back(cb.ServiceCallback(s.sText.c_str(), 1234));
        break;
    case FakeStep::Entry: {
        const FakeReport& r = s.tReport;
        cb.DirectoryEntryCallback(r.lUncompressed, r.lCompressed, r.iRatio, r.iMonth, r.iDay, r.iYear,
                                  r.iHour, r.iMinute, r.cFlag, r.sPath.c_str(), r.sMethod.c_str(),
                                  r.lCRC, r.cEncrypted);
        break;
    }
    case FakeStep::Outcome:
        if (pExtras && pExtras->MemberOutcomeCallback)
            pExtras->MemberOutcomeCallback(pContext, s.sText.c_str(), s.eOutcome, s.eResult, s.sReason.c_str());
        break;
    case FakeStep::Details:
        if (pExtras && pExtras->MemberDetailsCallback) {
            const FakeDetails& f = s.tDetails;
            // The record lives only for this callback, so a receiver has to copy what it wants to
            // keep.
            MemberDetails d{};
            d.StructureSize = sizeof d;
            d.Method = f.lMethod;
            d.UnixMode = f.lUnixMode;
            d.HasUnixMode = f.bHasUnixMode;
            d.Encryption = f.eEncryption;
            d.Zip64 = f.bZip64;
            d.Path = f.sPath.c_str();
            d.LinkTarget = f.sLinkTarget ? f.sLinkTarget->c_str() : nullptr;
            pExtras->MemberDetailsCallback(pContext, &d);
        }
        break;
    case FakeStep::Archive:
        if (pExtras && pExtras->ArchiveDetailsCallback) {
            const FakeArchive& f = s.tArchive;
            ArchiveDetails d{};
            d.StructureSize = sizeof d;
            d.Zip64 = f.bZip64;
            d.ArchiveSize = f.lSize;
            d.BytesAhead = f.lBytesAhead;
            d.MemberCount = f.lMembers;
            d.Comment = f.sComment.c_str();
            d.NameEncoding = f.sNameEncoding.c_str();
            pExtras->ArchiveDetailsCallback(pContext, &d);
        }
        break;
    case FakeStep::AddBytes:
        // Atomic because the caller may read the counter from another thread while the call runs.
        if (pExtras && pExtras->pBytesDone)
            std::atomic_ref<uint64_t>(*pExtras->pBytesDone).fetch_add(s.lBytes);
        break;
    case FakeStep::WaitForStop: {
        // Checks the flag about every millisecond. The limit of 20 seconds keeps a test from
        // hanging if nobody sets it.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!StopSet(pExtras) && std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // After a timeout this stays false, and Call then returns the prepared result instead of
        // EngineStopped.
        call.bSawStop = StopSet(pExtras);
        break;
    }
    }
}

} // namespace

namespace {

int32_t Call(int32_t lIncludeCount, NameList* pInclude, int32_t lExcludeCount, NameList* pExclude,
             UnzipOptions* pOptions, EngineCallbacks* pCallbacks, UnzipExtras* pExtras)
{
    FakeEngineState& st = FakeEngine();
    FakeCall call;
    call.lIncludeCount = lIncludeCount;
    call.lExcludeCount = lExcludeCount;
    call.bIncludeNull = pInclude == nullptr;
    call.bExcludeNull = pExclude == nullptr;
    call.vInclude = Slots(pInclude);
    call.vExclude = Slots(pExclude);
    if (pExtras) {
        call.lExtrasSize = pExtras->StructureSize;
        call.bContext = pExtras->pContext != nullptr;
        call.bStopGiven = pExtras->pStop != nullptr;
        call.bBytesGiven = pExtras->pBytesDone != nullptr;
        call.sNameEncoding = Text(pExtras->NameEncoding);
    }
    if (pOptions) {
        const auto* pBytes = reinterpret_cast<const uint8_t*>(pOptions);
        std::memcpy(call.aWords.data(), pBytes, call.aWords.size());
        // Keeps the bytes between the leading words and the first pointer, so aWords must not be
        // larger than the offset of ZipFileName.
        call.vPadding.assign(pBytes + call.aWords.size(), pBytes + offsetof(UnzipOptions, ZipFileName));
        call.sZipFileName = Text(pOptions->ZipFileName);
        call.sExtractFolder = Text(pOptions->ExtractFolder);
        // Written after the copy above, so the record shows the caller's own level while the
        // caller finds the changed one.
        if (st.lWriteMessageLevel)
            pOptions->MessageLevel = *st.lWriteMessageLevel;
    }
    if (pCallbacks) {
        call.bSoundNull = pCallbacks->SoundCallback == nullptr;
        // The script runs only if these five are set. A null SoundCallback is merely recorded.
        call.bCallbacksSet = pCallbacks->PrintCallback && pCallbacks->ReplaceCallback
                             && pCallbacks->PasswordCallback && pCallbacks->DirectoryEntryCallback
                             && pCallbacks->ServiceCallback;
        // Copied before the replay and before the results are overwritten, so it shows what the
        // caller had left in that area.
        const auto* pResults = reinterpret_cast<const uint8_t*>(&pCallbacks->Results);
        call.vResultsArea.assign(pResults, pResults + sizeof(EngineResults));
        if (call.bCallbacksSet)
            for (const FakeStep& s : st.vScript)
                Replay(s, *pCallbacks, pExtras, call);
        pCallbacks->Results = st.tResults;
    }
    // Read before the record is moved into vCalls, after which call must not be relied on.
    const bool bStopped = call.bSawStop;
    st.vCalls.push_back(std::move(call));
    return bStopped ? EngineStopped : st.lResult;
}

} // namespace

extern "C" CRVXZIP10_API int32_t Wiz_SingleEntryUnzipEx(int32_t lIncludeCount, NameList* pInclude,
                                                        int32_t lExcludeCount, NameList* pExclude,
                                                        UnzipOptions* pOptions, EngineCallbacks* pCallbacks,
                                                        UnzipExtras* pExtras)
{
    return Call(lIncludeCount, pInclude, lExcludeCount, pExclude, pOptions, pCallbacks, pExtras);
}

extern "C" CRVXZIP10_API int32_t UzpVersion2(EngineVersion* pVersion)
{
    FakeEngineState& st = FakeEngine();
    ++st.lVersionCalls;
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pVersion);
    // Keeps the structure as the caller filled it, before the writes below change it.
    st.vVersionIn.assign(pBytes, pBytes + sizeof(EngineVersion));
    // Counts the terminating zero but is capped at the field's size, so a text that fits is copied
    // with its zero and a longer one is cut to fill the field.
    const size_t n = std::min(st.sFirstText.size() + 1, sizeof pVersion->FirstText);
    std::memcpy(pVersion->FirstText, st.sFirstText.c_str(), n);
    std::memcpy(pVersion->Group4, st.aGroup4.data(), 4);
    return 0;
}
