/*
 * Makes one engine call at a time per request and turns the engine's C callbacks into reports on
 * the caller's CallReports. CallUnzipEngine wraps CallEngine, which builds the 8-bit name lists,
 * options and callback records, runs the entry point and copies the options back. The older
 * callbacks find the running call through a thread-local pointer that CallScope sets and restores;
 * the extended ones get it as their context. Overwrite and password answers that must outlive one
 * call travel in the caller's CarryOver. Errors stop at each callback, and those of the call
 * itself leave as CorvexError.
 */
#include "archive/mUnzip.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"
#include "common/OleDate.h"
#include "archive/EngineLibrary.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Fields the engine header does not check itself: together with its own checks every field
// offset of every record that crosses to the engine is held.
static_assert(offsetof(UnzipOptions, ExtractOnlyNewer) == 0);
static_assert(offsetof(UnzipOptions, SpaceToUnderScore) == 4);
static_assert(offsetof(UnzipOptions, MessageLevel) == 12);
static_assert(offsetof(UnzipOptions, Reserved5) == 16);
static_assert(offsetof(UnzipOptions, Reserved8) == 28);
static_assert(offsetof(UnzipOptions, Reserved9) == 32);
static_assert(offsetof(UnzipOptions, OverwriteExisting) == 40);
static_assert(offsetof(UnzipOptions, ConvertCRToCRLF) == 44);
static_assert(offsetof(UnzipOptions, Reserved13) == 48);
static_assert(offsetof(EngineCallbacks, PrintCallback) == 0);
static_assert(offsetof(EngineCallbacks, SoundCallback) == sizeof(void*));
static_assert(offsetof(EngineCallbacks, PasswordCallback) == 3 * sizeof(void*));
static_assert(offsetof(EngineCallbacks, DirectoryEntryCallback) == 4 * sizeof(void*));
static_assert(offsetof(EngineVersion, StructureSize) == 0);
static_assert(offsetof(EngineVersion, SecondWord) == 4);
static_assert(offsetof(EngineVersion, Group2) == 52);
static_assert(offsetof(EngineVersion, Group3) == 56);
static_assert(offsetof(EngineResults, MembersSeen) == 0);
static_assert(offsetof(EngineResults, MembersDone) == 4);
static_assert(offsetof(EngineResults, MembersSkipped) == 8);
static_assert(offsetof(EngineResults, MembersFailed) == 12);
static_assert(offsetof(EngineResults, Reserved) == 16);
static_assert(offsetof(NameList, Name) == 0);

namespace {

constexpr int32_t kErrSubscript = 9;
constexpr int32_t kErrOutOfMemory = 7;
constexpr int32_t kErrInternal = 51;
constexpr int32_t kOverwriteNo = OverwriteNo;
// Longer passwords are cut to this many bytes, even when the engine's buffer has room for more.
constexpr int32_t kMaxPasswordBytes = 254;
constexpr uint32_t kMaxPrintLength = 32000;
constexpr qsizetype kMaxReplacePath = 32801;

// Continuing an earlier call of the same request (see CallUnzipEngine).
struct CarryState {
    // Never null where a callback can reach it: CallScope links a CarryState to the call only when
    // the caller gave a CarryOver, so the callbacks test the CarryState alone.
    cUnzip::CarryOver* pCarry = nullptr;
    bool bOffered = false;       // the carried password was handed over in this call
    std::string sAskedFor;       // the member of the last password the user gave
    QString sGiven;              // that password, until it proves itself
};

// One running call. The engine's first five callbacks carry no context: they find it through
// the calling thread (several calls may run at once on different threads).
struct CallState {
    mUnzip::CallReports& tReports;
    CarryState* pCarry = nullptr;
};
// Null outside a call. A call made from inside a report replaces it for its own duration, and
// CallScope then puts the outer one back.
thread_local CallState* t_pCall = nullptr;
// Set anew at the start of each call and left standing afterwards, so PasswordCancelled() can
// still be asked once the call has returned.
thread_local bool t_bPasswordCancelled = false;

using WizSingleEntryUnzipExType = int32_t (*)(int32_t, NameList*, int32_t, NameList*, UnzipOptions*,
                                              EngineCallbacks*, UnzipExtras*);
using UzpVersion2Type = int32_t (*)(EngineVersion*);

// A name list in the engine's form, with the 8-bit texts its slots point to.
class EngineNameList
{
public:
    // Names 0 to n - 1 fill the slots of the same index and slot n gets the closing text: a count
    // of 3 uses slots 0 to 3. A negative count gives a list with the closing text alone; a count
    // beyond the names given, or one that leaves no slot for the closing text, throws before
    // anything is converted.
    EngineNameList(int32_t lCount, const QStringList& vNames) : m_pList(std::make_unique<NameList>())
    {
        // Slots past the closing text stay null.
        std::memset(m_pList.get(), 0, sizeof(NameList));
        const int32_t n = std::max(lCount, 0);
        // The closing empty text needs a slot of its own.
        if (n >= NAMELIST_SLOTS || n > vNames.size())
            throw CorvexError(kErrSubscript, ExecutableBaseName(), QStringLiteral("Subscript out of range"));
        m_vTexts.reserve(static_cast<size_t>(n) + 1);
        for (int32_t i = 0; i < n; ++i)
            m_vTexts.push_back(ToAnsi(vNames[i]));
        m_vTexts.push_back(ToAnsi(QString(QChar(u'\0'))));
        // The addresses are taken only once all texts are in place; changing m_vTexts after this
        // could leave slots pointing to freed bytes.
        for (size_t i = 0; i < m_vTexts.size(); ++i)
            m_pList->Name[i] = m_vTexts[i].data();
    }

    // Still owned by this object, which must outlive the engine call that reads the list.
    NameList* List() { return m_pList.get(); }

private:
    std::unique_ptr<NameList> m_pList;
    std::vector<QByteArray> m_vTexts;
};

// ---- Callbacks: called by the engine only, never let an error out ----------------------

CarryState* Carry() { return t_pCall ? t_pCall->pCarry : nullptr; }

// Passes on texts of 2 to 31,999 bytes and drops the rest. An error must end here, as one leaving
// a noexcept function would end the process.
int32_t PrintCallback(const char* sText, uint32_t lLength) noexcept
{
    try {
        if (lLength > 1 && lLength < kMaxPrintLength && t_pCall) {
            QString sMsg = FromAnsi(sText, static_cast<qsizetype>(lLength));
            mUnzip::ToBackslashes(sMsg);
            t_pCall->tReports.Progress(sMsg);
        }
    } catch (...) {
    }
    return 0;
}

// A "to all" answer carried from earlier is returned at once, without a prompt. Otherwise the
// owner is asked, and every failure on the way leaves the answer at OverwriteNo, so no file is
// replaced by accident.
int32_t ReplaceCallback(const char* sPath) noexcept
{
    int32_t eResponse = kOverwriteNo;
    try {
        CarryState* pCarry = Carry();
        if (pCarry && pCarry->pCarry->eOverwriteToAll != 0)
            return pCarry->pCarry->eOverwriteToAll;
        QString sFile = FromAnsiZ(sPath, kMaxReplacePath);
        mUnzip::ToBackslashes(sFile);
        if (t_pCall) {
            // A separate variable, so that a report which sets an answer and then throws does not
            // get it through.
            int32_t eAnswer = kOverwriteNo;
            t_pCall->tReports.OverWritePrompt(sFile, eAnswer);
            eResponse = eAnswer;
        }
        // Only the two answers that hold for all files are kept; 0 in eOverwriteToAll means that
        // none was given yet.
        if (pCarry && (eResponse == OverwriteAll || eResponse == OverwriteNone))
            pCarry->pCarry->eOverwriteToAll = eResponse;
    } catch (...) {
    }
    return eResponse;
}

// Only spaces count, as the user typed them; tabs and other white space stay.
QString TrimSpaces(const QString& s)
{
    // The text kept is the range from b up to but not including e. For "  a b " b stops at 2 and e
    // at 5, which gives "a b"; a text of spaces only ends with b equal to e and comes back empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// A password the user gave proves itself when the engine next asks for another member, or
// not again at all: it is then offered once to the next call of the same request.
void NotePasswordRequest(const char* sName)
{
    // Runs at the start of each request that gets past the decline check, and judges the password
    // given at the previous one. A request for another member means it was accepted, so it moves
    // to the CarryOver; a request for the same member means it was wrong, and it is forgotten.
    CarryState* pCarry = Carry();
    if (!pCarry)
        return;
    // A null name reads as empty, the same form PasswordCallback stores in sAskedFor, so two
    // requests without a name count as the same member.
    const std::string_view sMember = sName ? std::string_view(sName) : std::string_view();
    if (!pCarry->sGiven.isEmpty() && sMember != pCarry->sAskedFor)
        pCarry->pCarry->sPassword = pCarry->sGiven;
    pCarry->sGiven.clear();
}

// Returns 0 with a zero-terminated password in sBuffer, or 1 when there is none. The carried
// password is tried first, at most once in a call; after that the owner is asked.
int32_t PasswordCallback(char* sBuffer, int32_t lBufferSize, const char* sPrompt, const char* sName) noexcept
{
    // One decline answers all later requests of this call, and through bPasswordDeclined those of
    // later calls with the same CarryOver, so the user is not asked again for each encrypted
    // member.
    if (t_bPasswordCancelled)
        return 1;
    try {
        // Must come before the carried password is looked at, because it may have just stored one.
        NotePasswordRequest(sName);
        CarryState* pCarry = Carry();
        QString sPassword;
        bool bCancel = false;
        if (pCarry && !pCarry->bOffered && !pCarry->pCarry->sPassword.isEmpty()) {
            // Marked before use: if the engine rejects this password and asks again, the request
            // goes to the owner instead of offering the same one for ever.
            pCarry->bOffered = true;
            sPassword = pCarry->pCarry->sPassword;
        } else {
            try {
                if (!t_pCall)
                    throw std::logic_error("no engine call");
                QString sMember = FromAnsiZ(sName);
                mUnzip::ToBackslashes(sMember);
                QString sWords = FromAnsiZ(sPrompt);
                mUnzip::ToBackslashes(sWords);
                t_pCall->tReports.PasswordRequest(sWords, sMember, sPassword, bCancel);
            } catch (...) {
                // A failed report, or a request outside a call, leaves an empty password and so
                // counts as declined below.
                sPassword.clear();
            }
            sPassword = TrimSpaces(sPassword);
            if (pCarry && !bCancel && !sPassword.isEmpty()) {
                // Kept as typed apart from the outer spaces, until the next request or the end of
                // the call shows whether it worked.
                pCarry->sGiven = sPassword;
                pCarry->sAskedFor = sName ? sName : "";
            }
        }
        // An empty password, or one of spaces only, is the same as Cancel.
        if (bCancel || sPassword.isEmpty()) {
            t_bPasswordCancelled = true;
            if (pCarry)
                pCarry->pCarry->bPasswordDeclined = true;
            return 1;
        }
        // No room even for the terminator: nothing can be handed over.
        if (!sBuffer || lBufferSize < 1)
            return 1;
        const QByteArray sBytes = ToAnsi(sPassword);
        // One byte of the buffer is kept for the terminator. A password of 100 bytes and a buffer
        // of 81 give n = 80, with the zero at index 80.
        const qsizetype n = std::min<qsizetype>({sBytes.size(), kMaxPasswordBytes, lBufferSize - 1});
        std::memcpy(sBuffer, sBytes.constData(), static_cast<size_t>(n));
        sBuffer[n] = '\0';
        return 0;
    } catch (...) {
        t_bPasswordCancelled = true;
        return 1;
    }
}

// A return of 1 stops the call and 0 lets it go on; an error in the report counts as 0 and does
// not end the extraction.
int32_t ServiceCallback(const char* sName, uint64_t lSize) noexcept
{
    try {
        if (!t_pCall)
            return 0;
        QString sMsg = FromAnsiZ(sName);
        mUnzip::ToBackslashes(sMsg);
        return t_pCall->tReports.MemberStarting(sMsg, lSize) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Drops the upper half and reads bit 15 as the sign: 70000 becomes 4464, and 40000 becomes -25536.
int32_t Low16(int32_t lValue) { return static_cast<int16_t>(static_cast<uint16_t>(lValue & 0xFFFF)); }

// The date of a member report: the calendar date at midnight (0 when the parts form none)
// plus the time of day. Members of one archive mostly share their times, so the last one
// is kept.
OleDate EntryDate(int32_t iYear, int32_t iMonth, int32_t iDay, int32_t iHour, int32_t iMinute)
{
    struct Parts {
        int32_t iYear, iMonth, iDay, iHour, iMinute;
        bool operator==(const Parts&) const = default;
    };
    // Key and value of the last date, one pair per thread, so no lock is needed. The start values
    // match each other: all-zero parts in the first report give 0.
    thread_local Parts tLast{0, 0, 0, 0, 0};
    thread_local OleDate dLast = 0;
    const Parts tParts{iYear, iMonth, iDay, iHour, iMinute};
    if (tParts == tLast)
        return dLast;
    OleDate dDate = 0;
    if (!OleDateFromYmd(iYear, iMonth, iDay, dDate))
        dDate = 0;
    // The value is stored before its key, so an error in the calculation leaves the old pair
    // intact.
    dLast = OleDateAddTime(dDate, OleTimeFraction(iHour, iMinute, 0));
    tLast = tParts;
    return dLast;
}

// A zero-terminated text of the engine, read whole; a null address reads as empty.
std::string_view EngineText(const char* p) { return p ? std::string_view(p) : std::string_view(); }

// Builds one listing entry. The texts in it are views of the engine's own memory, so a receiver
// that keeps them must copy them before Entry returns.
void DirectoryEntryCallback(uint64_t lUncompressed, uint64_t lCompressed, int32_t iRatio,
                            int32_t iMonth, int32_t iDay, int32_t iYear, int32_t iHour,
                            int32_t iMinute, int32_t /*cFlag*/, const char* sPath,
                            const char* sMethod, uint32_t lCRC, int32_t cEncrypted) noexcept
{
    try {
        if (!t_pCall)
            return;
        // Path and method are read whole: a cut name would list a member that cannot be
        // extracted by that name.
        mUnzip::EntryReport tEntry;
        tEntry.sPath = EngineText(sPath);
        tEntry.sMethod = EngineText(sMethod);
        // The engine passes month, day, year, while EntryDate takes year, month, day.
        tEntry.dDate = EntryDate(Low16(iYear), Low16(iMonth), Low16(iDay), Low16(iHour), Low16(iMinute));
        tEntry.lSize = static_cast<int64_t>(lUncompressed);
        tEntry.lPackedSize = static_cast<int64_t>(lCompressed);
        // The bits are kept and only the sign reading changes: 0xFFFFFFFF arrives as -1.
        tEntry.lCRC = static_cast<int32_t>(lCRC);
        tEntry.iRatio = Low16(iRatio);
        // Looks at one bit of the low byte only; other bits set beside it make no difference.
        tEntry.bEncrypted = (cEncrypted & 0xFF & 64) == 64;
        t_pCall->tReports.Entry(tEntry);
    } catch (...) {
        // The member is not listed.
    }
}

// ---- The extended call's callbacks: their context is the call -------------------------

void MemberOutcomeCallback(void* pContext, const char* sName, int32_t eOutcome, int32_t eResult,
                           const char* sReason) noexcept
{
    // The context is the CallState that CallEngine put in pContext, so this needs no thread-local
    // lookup. Null texts reach the report as empty ones.
    try {
        if (!pContext)
            return;
        MemberOutcomeReport tOutcome;
        tOutcome.sName = EngineText(sName);
        tOutcome.eOutcome = eOutcome;
        tOutcome.eResult = eResult;
        tOutcome.sReason = EngineText(sReason);
        static_cast<CallState*>(pContext)->tReports.Outcome(tOutcome);
    } catch (...) {
    }
}

void MemberDetailsCallback(void* pContext, const MemberDetails* pDetails) noexcept
{
    try {
        if (pContext && pDetails)
            static_cast<CallState*>(pContext)->tReports.Details(*pDetails);
    } catch (...) {
    }
}

void ArchiveDetailsCallback(void* pContext, const ArchiveDetails* pDetails) noexcept
{
    try {
        if (pContext && pDetails)
            static_cast<CallState*>(pContext)->tReports.Archive(*pDetails);
    } catch (...) {
    }
}

// Ends the call's state on every path out of the call.
class CallScope
{
public:
    // With no CarryOver the call has no carry state at all: each overwrite is asked for and no
    // password is remembered.
    CallScope(mUnzip::CallReports& tReports, cUnzip::CarryOver* pCarry) : m_tCall{tReports, nullptr}
    {
        if (pCarry) {
            m_tCarry.pCarry = pCarry;
            m_tCall.pCarry = &m_tCarry;
        }
        m_pOuter = t_pCall;
        t_pCall = &m_tCall;
    }
    // Runs also when the call ends by an exception, so t_pCall never points to a CallState that is
    // gone.
    ~CallScope()
    {
        // The last password given was not asked for again: it worked.
        if (m_tCall.pCarry && !m_tCarry.sGiven.isEmpty())
            m_tCarry.pCarry->sPassword = m_tCarry.sGiven;
        t_pCall = m_pOuter;
    }
    // A copy would hold a pointer to the first object's m_tCarry, and its destructor would set
    // t_pCall a second time.
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    CallState& State() { return m_tCall; }

private:
    CarryState m_tCarry;
    CallState m_tCall;
    CallState* m_pOuter = nullptr;
};

// The order matters: the scope is open before the engine can call back, and all the buffers the
// records point to are locals that live until the engine has returned.
int32_t CallEngine(mUnzip::CallReports& tReports, cUnzip::OptionBlock& tOptions, int32_t lIncludeCount,
                   const QStringList& vInclude, int32_t lExcludeCount, const QStringList& vExclude,
                   const mUnzip::CallExtras& tExtras, cUnzip::CarryOver* pCarry)
{
    CallScope scope(tReports, pCarry);

    EngineCallbacks tCallbacks;
    std::memset(&tCallbacks, 0, sizeof tCallbacks);
    tCallbacks.PrintCallback = &PrintCallback;
    tCallbacks.ReplaceCallback = &ReplaceCallback;
    tCallbacks.PasswordCallback = &PasswordCallback;
    tCallbacks.DirectoryEntryCallback = &DirectoryEntryCallback;
    tCallbacks.ServiceCallback = &ServiceCallback;

    // Throws on a count that does not fit, before the library is looked up, so the engine never
    // sees a bad list.
    EngineNameList tInclude(lIncludeCount, vInclude);
    EngineNameList tExclude(lExcludeCount, vExclude);

    // A decline from an earlier call of the request still holds; without a CarryOver each call
    // starts with prompts allowed.
    t_bPasswordCancelled = pCarry && pCarry->bPasswordDeclined;

    QByteArray sZipFileName = ToAnsi(tOptions.sZipFileName);
    QByteArray sExtractFolder = ToAnsi(tOptions.sExtractFolder);
    UnzipOptions tBlock;
    // The numeric words are copied first, then the two text addresses are put over those the copy
    // brought along.
    std::memcpy(&tBlock, &tOptions.Words, sizeof tBlock);
    tBlock.ZipFileName = sZipFileName.data();
    tBlock.ExtractFolder = sExtractFolder.data();

    const QByteArray sNameEncoding = tExtras.sNameEncoding.toUtf8();
    UnzipExtras tMore;
    std::memset(&tMore, 0, sizeof tMore);
    // Tells the engine how large a record it was given.
    tMore.StructureSize = sizeof tMore;
    tMore.pContext = &scope.State();
    tMore.MemberOutcomeCallback = &MemberOutcomeCallback;
    tMore.MemberDetailsCallback = &MemberDetailsCallback;
    tMore.ArchiveDetailsCallback = &ArchiveDetailsCallback;
    tMore.pStop = tExtras.pStop;
    tMore.pBytesDone = tExtras.pBytesDone;
    // Null, not an empty text, asks for detection. The UTF-8 bytes are held in a local so the
    // address stays valid during the call.
    tMore.NameEncoding = sNameEncoding.isEmpty() ? nullptr : sNameEncoding.constData();

    // Looked up at each call; a missing library or entry point throws here, and CallUnzipEngine
    // adds the source.
    const auto pUnzip = reinterpret_cast<WizSingleEntryUnzipExType>(EngineLibrary::EntryPoint("Wiz_SingleEntryUnzipEx"));
    const int32_t lResult = pUnzip(lIncludeCount, tInclude.List(), lExcludeCount, tExclude.List(), &tBlock,
                                   &tCallbacks, &tMore);

    // The texts are read back while the local buffers still exist. The addresses copied along with
    // the words are then cleared, as they would point to freed memory after the return.
    tOptions.sZipFileName = FromAnsiZ(tBlock.ZipFileName);
    tOptions.sExtractFolder = FromAnsiZ(tBlock.ExtractFolder);
    std::memcpy(&tOptions.Words, &tBlock, sizeof tBlock);
    tOptions.Words.ZipFileName = nullptr;
    tOptions.Words.ExtractFolder = nullptr;
    // Still inside the scope, so InCall() is true during this report. It is not reached when the
    // preparation throws.
    tReports.Ended(lResult, tCallbacks.Results);
    return lResult;
}

} // namespace

namespace mUnzip {

int32_t CallUnzipEngine(CallReports& tReports, cUnzip::OptionBlock& tOptions, int32_t lIncludeCount,
                        const QStringList& vInclude, int32_t lExcludeCount, const QStringList& vExclude,
                        const CallExtras& tExtras, cUnzip::CarryOver* pCarry)
{
    // Stays in force for errors that bring no number of their own.
    int32_t lNumber = kErrInternal;
    QString sDescription;
    try {
        return CallEngine(tReports, tOptions, lIncludeCount, vInclude, lExcludeCount, vExclude, tExtras, pCarry);
    } catch (const CorvexError& e) {
        lNumber = e.Number();
        sDescription = e.Description();
    } catch (const std::bad_alloc&) {
        lNumber = kErrOutOfMemory;
        sDescription = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        sDescription = QString::fromUtf8(e.what());
    } catch (...) {
        sDescription = QStringLiteral("Internal error");
    }
    // Thrown after the handlers, so all four kinds of error leave in one form, with the
    // executable's source in place of the original one.
    throw CorvexError(lNumber, ErrorSource(QStringLiteral(".Corvex")), sDescription);
}

// The record goes to the engine just as the caller prepared it; nothing is filled in or cleared
// here.
void CallUzpVersion2(EngineVersion& tVersion)
{
    const auto pVersion = reinterpret_cast<UzpVersion2Type>(EngineLibrary::EntryPoint("UzpVersion2"));
    pVersion(&tVersion);
}

// lPos is both the 1-based place to search on from and the result. In "a/b/c" the hits at index 1
// and 3 set it to 3 and then 5. Backslashes already in the text do not count, so "a\b" returns 1.
int32_t ToBackslashes(QString& sText)
{
    int32_t lPos = 1;
    for (;;) {
        const qsizetype f = sText.indexOf(u'/', lPos - 1);
        if (f < 0)
            break;
        sText[f] = u'\\';
        lPos = static_cast<int32_t>(f) + 2;
    }
    return lPos;
}

void SplitFolderAndFile(QString& sPath, QString& sFolder)
{
    const qsizetype lNul = sPath.indexOf(QChar(u'\0'));
    // Cut first, so that a "/" behind the NUL cannot be taken for the last separator.
    if (lNul >= 0)
        sPath.truncate(lNul);
    const int32_t lLast = ToBackslashes(sPath);
    if (lLast > 1) {
        // For "dir/sub/f.txt" lLast is 9: the first 7 characters, "dir\sub", are the folder and
        // the text from index 8, "f.txt", is the file. A path ending in "/" leaves sPath empty.
        sFolder = sPath.left(lLast - 2);
        sPath = sPath.mid(lLast - 1);
    }
}

bool InCall() { return t_pCall != nullptr; }
bool PasswordCancelled() { return t_bPasswordCancelled; }

void SetEngineLibraryPath(const QString& sPath) { EngineLibrary::SetLibraryPath(sPath); }

} // namespace mUnzip
