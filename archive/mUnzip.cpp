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
constexpr int32_t kMaxPasswordBytes = 254;
constexpr uint32_t kMaxPrintLength = 32000;
constexpr qsizetype kMaxReplacePath = 32801;

// Per call, on the call's thread: several calls may run at once on different threads.
thread_local cUnzip* m_cCurrentUnzip = nullptr;
thread_local bool m_bPasswordCancelled = false;

// Continuing an earlier call of the same request (see CallUnzipEngine).
struct CarryState {
    cUnzip::CarryOver* pCarry = nullptr;
    bool bOffered = false;       // the carried password was handed over in this call
    std::string sAskedFor;       // the member of the last password the user gave
    QString sGiven;              // that password, until it proves itself
};
thread_local CarryState* m_pCarry = nullptr;

using WizSingleEntryUnzipType = int32_t (*)(int32_t, NameList*, int32_t, NameList*, UnzipOptions*,
                                            EngineCallbacks*);
using UzpVersion2Type = int32_t (*)(EngineVersion*);

// A name list in the engine's form, with the 8-bit texts its slots point to.
class EngineNameList
{
public:
    EngineNameList(int32_t lCount, const QStringList& vNames) : m_pList(std::make_unique<NameList>())
    {
        std::memset(m_pList.get(), 0, sizeof(NameList));
        const int32_t n = std::max(lCount, 0);
        // The closing empty text needs a slot of its own.
        if (n >= NAMELIST_SLOTS || n > vNames.size())
            throw CorvexError(kErrSubscript, ExecutableBaseName(), QStringLiteral("Subscript out of range"));
        m_vTexts.reserve(static_cast<size_t>(n) + 1);
        for (int32_t i = 0; i < n; ++i)
            m_vTexts.push_back(ToAnsi(vNames[i]));
        m_vTexts.push_back(ToAnsi(QString(QChar(u'\0'))));
        for (size_t i = 0; i < m_vTexts.size(); ++i)
            m_pList->Name[i] = m_vTexts[i].data();
    }

    NameList* List() { return m_pList.get(); }

private:
    std::unique_ptr<NameList> m_pList;
    std::vector<QByteArray> m_vTexts;
};

// ---- Callbacks: called by the engine only, never let an error out ----------------------

int32_t PrintCallback(const char* sText, uint32_t lLength) noexcept
{
    try {
        if (lLength > 1 && lLength < kMaxPrintLength && m_cCurrentUnzip) {
            QString sMsg = FromAnsi(sText, static_cast<qsizetype>(lLength));
            mUnzip::ToBackslashes(sMsg);
            m_cCurrentUnzip->RaiseProgress(sMsg);
        }
    } catch (...) {
    }
    return 0;
}

int32_t ReplaceCallback(const char* sPath) noexcept
{
    int32_t eResponse = kOverwriteNo;
    try {
        if (m_pCarry && m_pCarry->pCarry->eOverwriteToAll != 0)
            return m_pCarry->pCarry->eOverwriteToAll;
        QString sFile = FromAnsiZ(sPath, kMaxReplacePath);
        mUnzip::ToBackslashes(sFile);
        if (m_cCurrentUnzip) {
            int32_t eAnswer = kOverwriteNo;
            m_cCurrentUnzip->RaiseOverwritePrompt(sFile, eAnswer);
            eResponse = eAnswer;
        }
        if (m_pCarry && (eResponse == OverwriteAll || eResponse == OverwriteNone))
            m_pCarry->pCarry->eOverwriteToAll = eResponse;
    } catch (...) {
    }
    return eResponse;
}

// Only spaces count, as the user typed them; tabs and other white space stay.
QString TrimSpaces(const QString& s)
{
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
    if (!m_pCarry)
        return;
    const std::string_view sMember = sName ? std::string_view(sName) : std::string_view();
    if (!m_pCarry->sGiven.isEmpty() && sMember != m_pCarry->sAskedFor)
        m_pCarry->pCarry->sPassword = m_pCarry->sGiven;
    m_pCarry->sGiven.clear();
}

int32_t PasswordCallback(char* sBuffer, int32_t lBufferSize, const char* /*sPrompt*/,
                         const char* sName) noexcept
{
    if (m_bPasswordCancelled)
        return 1;
    try {
        NotePasswordRequest(sName);
        QString sPassword;
        bool bCancel = false;
        if (m_pCarry && !m_pCarry->bOffered && !m_pCarry->pCarry->sPassword.isEmpty()) {
            m_pCarry->bOffered = true;
            sPassword = m_pCarry->pCarry->sPassword;
        } else {
            try {
                if (!m_cCurrentUnzip)
                    throw std::logic_error("no engine call");
                m_cCurrentUnzip->RaisePasswordRequest(sPassword, bCancel);
            } catch (...) {
                sPassword.clear();
            }
            sPassword = TrimSpaces(sPassword);
            if (m_pCarry && !bCancel && !sPassword.isEmpty()) {
                m_pCarry->sGiven = sPassword;
                m_pCarry->sAskedFor = sName ? sName : "";
            }
        }
        if (bCancel || sPassword.isEmpty()) {
            m_bPasswordCancelled = true;
            if (m_pCarry)
                m_pCarry->pCarry->bPasswordDeclined = true;
            return 1;
        }
        // No room even for the terminator: nothing can be handed over.
        if (!sBuffer || lBufferSize < 1)
            return 1;
        const QByteArray sBytes = ToAnsi(sPassword);
        const qsizetype n = std::min<qsizetype>({sBytes.size(), kMaxPasswordBytes, lBufferSize - 1});
        std::memcpy(sBuffer, sBytes.constData(), static_cast<size_t>(n));
        sBuffer[n] = '\0';
        return 0;
    } catch (...) {
        m_bPasswordCancelled = true;
        return 1;
    }
}

int32_t ServiceCallback(const char* sName, uint64_t lSize) noexcept
{
    try {
        if (m_cCurrentUnzip)
            m_cCurrentUnzip->NoteMemberStarted(lSize);
        QString sMsg = FromAnsiZ(sName);
        mUnzip::ToBackslashes(sMsg);
        bool bCancel = false;
        if (m_cCurrentUnzip)
            m_cCurrentUnzip->RaiseCancel(sMsg, bCancel);
        return bCancel ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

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
    thread_local Parts tLast{0, 0, 0, 0, 0};
    thread_local OleDate dLast = 0;
    const Parts tParts{iYear, iMonth, iDay, iHour, iMinute};
    if (tParts == tLast)
        return dLast;
    OleDate dDate = 0;
    if (!OleDateFromYmd(iYear, iMonth, iDay, dDate))
        dDate = 0;
    dLast = OleDateAddTime(dDate, OleTimeFraction(iHour, iMinute, 0));
    tLast = tParts;
    return dLast;
}

// A zero-terminated text of the engine, read whole; a null address reads as empty.
std::string_view EngineText(const char* p) { return p ? std::string_view(p) : std::string_view(); }

void DirectoryEntryCallback(uint64_t lUncompressed, uint64_t lCompressed, int32_t iRatio,
                            int32_t iMonth, int32_t iDay, int32_t iYear, int32_t iHour,
                            int32_t iMinute, int32_t /*cFlag*/, const char* sPath,
                            const char* sMethod, uint32_t lCRC, int32_t cEncrypted) noexcept
{
    try {
        // Path and method are read whole: a cut name would list a member that cannot be
        // extracted by that name. The entry keeps the path and splits it when it is read.
        const std::string_view sWhole = EngineText(sPath);

        const OleDate dDate = EntryDate(Low16(iYear), Low16(iMonth), Low16(iDay), Low16(iHour), Low16(iMinute));

        const bool bEncrypted = (cEncrypted & 0xFF & 64) == 64;
        if (m_cCurrentUnzip)
            m_cCurrentUnzip->AddDirectoryEntry(sWhole, dDate, static_cast<int64_t>(lUncompressed),
                                               static_cast<int64_t>(lCompressed), static_cast<int32_t>(lCRC),
                                               bEncrypted, Low16(iRatio), EngineText(sMethod));
    } catch (...) {
        // The member is not listed.
    }
}

// Ends the call's state on every path out of the call.
class CallScope
{
public:
    CallScope(cUnzip& cArchive, cUnzip::CarryOver* pCarry)
    {
        m_cCurrentUnzip = &cArchive;
        if (pCarry) {
            m_tCarry.pCarry = pCarry;
            m_pCarry = &m_tCarry;
        }
    }
    ~CallScope()
    {
        // The last password given was not asked for again: it worked.
        if (m_pCarry && !m_tCarry.sGiven.isEmpty())
            m_tCarry.pCarry->sPassword = m_tCarry.sGiven;
        m_pCarry = nullptr;
        m_cCurrentUnzip = nullptr;
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    CarryState m_tCarry;
};

int32_t CallEngine(cUnzip& cArchive, cUnzip::OptionBlock& tOptions, int32_t lIncludeCount,
                   const QStringList& vInclude, int32_t lExcludeCount, const QStringList& vExclude,
                   cUnzip::CarryOver* pCarry)
{
    const CallScope scope(cArchive, pCarry);

    EngineCallbacks tCallbacks;
    std::memset(&tCallbacks, 0, sizeof tCallbacks);
    tCallbacks.PrintCallback = &PrintCallback;
    tCallbacks.ReplaceCallback = &ReplaceCallback;
    tCallbacks.PasswordCallback = &PasswordCallback;
    tCallbacks.DirectoryEntryCallback = &DirectoryEntryCallback;
    tCallbacks.ServiceCallback = &ServiceCallback;

    EngineNameList tInclude(lIncludeCount, vInclude);
    EngineNameList tExclude(lExcludeCount, vExclude);

    m_bPasswordCancelled = pCarry && pCarry->bPasswordDeclined;

    QByteArray sZipFileName = ToAnsi(tOptions.sZipFileName);
    QByteArray sExtractFolder = ToAnsi(tOptions.sExtractFolder);
    UnzipOptions tBlock;
    std::memcpy(&tBlock, &tOptions.Words, sizeof tBlock);
    tBlock.ZipFileName = sZipFileName.data();
    tBlock.ExtractFolder = sExtractFolder.data();

    const auto pUnzip = reinterpret_cast<WizSingleEntryUnzipType>(EngineLibrary::EntryPoint("Wiz_SingleEntryUnzip"));
    const int32_t lResult = pUnzip(lIncludeCount, tInclude.List(), lExcludeCount, tExclude.List(), &tBlock,
                                   &tCallbacks);

    tOptions.sZipFileName = FromAnsiZ(tBlock.ZipFileName);
    tOptions.sExtractFolder = FromAnsiZ(tBlock.ExtractFolder);
    std::memcpy(&tOptions.Words, &tBlock, sizeof tBlock);
    tOptions.Words.ZipFileName = nullptr;
    tOptions.Words.ExtractFolder = nullptr;
    cArchive.NoteCallEnded(lResult, tCallbacks.Results);
    return lResult;
}

} // namespace

namespace mUnzip {

int32_t CallUnzipEngine(cUnzip& cArchive, cUnzip::OptionBlock& tOptions, int32_t lIncludeCount,
                        const QStringList& vInclude, int32_t lExcludeCount,
                        const QStringList& vExclude, cUnzip::CarryOver* pCarry)
{
    int32_t lNumber = kErrInternal;
    QString sDescription;
    try {
        return CallEngine(cArchive, tOptions, lIncludeCount, vInclude, lExcludeCount, vExclude, pCarry);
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
    throw CorvexError(lNumber, ErrorSource(QStringLiteral(".Corvex")), sDescription);
}

void CallUzpVersion2(EngineVersion& tVersion)
{
    const auto pVersion = reinterpret_cast<UzpVersion2Type>(EngineLibrary::EntryPoint("UzpVersion2"));
    pVersion(&tVersion);
}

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
    if (lNul >= 0)
        sPath.truncate(lNul);
    const int32_t lLast = ToBackslashes(sPath);
    if (lLast > 1) {
        sFolder = sPath.left(lLast - 2);
        sPath = sPath.mid(lLast - 1);
    }
}

cUnzip* CurrentUnzip() { return m_cCurrentUnzip; }
bool PasswordCancelled() { return m_bPasswordCancelled; }

void SetEngineLibraryPath(const QString& sPath) { EngineLibrary::SetLibraryPath(sPath); }

} // namespace mUnzip
