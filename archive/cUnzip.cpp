/*
 * Lists, tests or extracts an archive through the engine and keeps the listed entries under
 * numbers that start at 1. A request resets the result, counts and progress, then makes one or
 * more engine calls. While a call runs, its reports come back to a Reports object, which fills the
 * entry list, moves the progress counters and passes questions on to the event receiver. The
 * archive's name is set first, because that empties the list; a listing then fills it, and the
 * selection flags decide which names an extraction hands over.
 */
#include "archive/cUnzip.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"
#include "archive/mUnzip.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kErrSubscript = 9;
// Names one engine name list holds (its last slot closes the list).
constexpr int32_t kMaxNames = NAMELIST_SLOTS - 1;

int32_t Flag(bool bState) { return bState ? 1 : 0; }

// A text of one NUL character: the engine sees it as an empty text.
const QString& NulText()
{
    static const QString s(QChar(u'\0'));
    return s;
}

// Null means that the request has no stop flag. The flag is a plain integer read atomically,
// because it may be written while a call runs; relaxed order is enough, as no other data is read
// on the strength of it.
bool StopSet(int32_t* pStop)
{
    return pStop && std::atomic_ref<int32_t>(*pStop).load(std::memory_order_relaxed) != 0;
}

} // namespace

// The binding's reports of one call, turned into entries, facts and events of the object.
class cUnzip::Reports final : public mUnzip::CallReports
{
public:
    explicit Reports(cUnzip& cArchive) : m_c(cArchive) {}
    // The last entry has no successor whose report would publish it, so the end of the call does,
    // also when the call ends with an exception.
    ~Reports() override { m_c.m_tEntries.Publish(); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    void Entry(const mUnzip::EntryReport& r) override
    {
        // An entry counts once its details are in: the one before is complete now.
        EntryList& tEntries = m_c.m_tEntries;
        tEntries.Publish();
        // Stays false for a folder member, so that the details that follow it are not written to
        // the entry before.
        m_bLastAdded = false;
        // The name part is what follows the last "/": empty for "" and for a path ending in "/".
        if (r.sPath.empty() || r.sPath.back() == '/')
            return;
        EntryList::Entry& e = tEntries.Append(r.sPath, r.sMethod);
        e.lSize = r.lSize;
        e.lPackedSize = r.lPackedSize;
        e.dDate = r.dDate;
        e.lCRC = static_cast<uint32_t>(r.lCRC);
        e.iRatio = static_cast<int16_t>(r.iRatio);
        e.bEncrypted = r.bEncrypted;
        // Entries start out selected, so an extraction straight after a listing takes the whole
        // archive.
        e.bSelected = true;
        m_bLastAdded = true;
    }
    void Details(const MemberDetails& d) override
    {
        EntryList& tEntries = m_c.m_tEntries;
        EntryList::Entry* e = m_bLastAdded ? tEntries.Last() : nullptr;
        // Details carry no entry number. They are accepted only when the latest report added an
        // entry and the paths match byte for byte.
        if (!e || !d.Path || std::string_view(d.Path) != std::string_view(e->pPath, e->lPathLength))
            return;
        // Values too large for the compact record are held at its limits and do not wrap: method
        // 70000 is stored as 65535, and an encryption kind above EncryptionOther becomes
        // EncryptionOther.
        e->lMethodNumber = static_cast<uint16_t>(std::min<uint32_t>(d.Method, UINT16_MAX));
        e->eEncryption = static_cast<uint8_t>(std::clamp<int32_t>(d.Encryption, 0, EncryptionOther));
        e->lUnixMode = d.HasUnixMode ? d.UnixMode : 0;
        e->fFacts = EntryList::kHasDetails | (d.HasUnixMode ? EntryList::kHasUnixMode : 0)
                    | (d.Zip64 ? EntryList::kZip64 : 0) | (d.LinkTarget ? EntryList::kLink : 0);
        // The entry is appended but not yet published, so its index comes from Appended(); Count()
        // does not include it yet.
        if (d.LinkTarget)
            tEntries.SetLinkTarget(tEntries.Appended() - 1, d.LinkTarget);
    }
    void Archive(const ArchiveDetails& d) override
    {
        ArchiveFacts& a = m_c.m_tArchive;
        a.bKnown = true;
        a.bZip64 = d.Zip64 != 0;
        a.lSize = d.ArchiveSize;
        a.lBytesAhead = d.BytesAhead;
        a.lMembers = d.MemberCount;
        // The engine's texts are copied here, and a null one becomes an empty string.
        a.sComment = d.Comment ? QString::fromUtf8(d.Comment) : QString();
        a.sNameEncoding = d.NameEncoding ? QString::fromUtf8(d.NameEncoding) : QString();
    }
    void Progress(const QString& sMsg) override { m_c.RaiseProgress(sMsg); }
    void OverWritePrompt(const QString& sFIle, int32_t& eResponse) override
    {
        m_c.RaiseOverwritePrompt(sFIle, eResponse);
    }
    void PasswordRequest(const QString& sPrompt, const QString& sName, QString& sPassword, bool& bCancel) override
    {
        // The event carries only the password and the cancel flag, so the prompt and the member's
        // name are stored in the object before it is raised.
        m_c.m_sPasswordPrompt = sPrompt;
        m_c.m_sPasswordMember = sName;
        m_c.RaisePasswordRequest(sPassword, bCancel);
    }
    // Counts the member before asking, so one that is cancelled here is still among those started.
    // The stop flag gives the answer its starting value, which the event receiver may change;
    // without a receiver the flag alone decides.
    bool MemberStarting(const QString& sName, uint64_t lSize) override
    {
        CallProgress& p = m_c.m_tProgress;
        p.lMembersStarted.fetch_add(1, std::memory_order_relaxed);
        p.lBytesStarted.fetch_add(static_cast<int64_t>(lSize), std::memory_order_relaxed);
        bool bCancel = StopSet(m_c.m_pStop);
        m_c.RaiseCancel(sName, bCancel);
        return bCancel;
    }
    void Outcome(const MemberOutcomeReport& tOutcome) override
    {
        if (m_c.m_pOutcomes)
            m_c.m_pOutcomes->MemberOutcome(tOutcome);
    }
    void Ended(int32_t lResult, const EngineResults& tCounts) override { m_c.NoteCallEnded(lResult, tCounts); }

private:
    cUnzip& m_c;
    bool m_bLastAdded = false;
};

cUnzip::cUnzip()
{
    // All option words start at zero, which turns every yes/no option off until its setter is
    // called.
    std::memset(&m_tOptions.Words, 0, sizeof m_tOptions.Words);
}

// The options live in the very words handed to the engine, so a change applies from the next call
// on. Any nonzero word reads as true, while the setters write only 1 or 0.
bool cUnzip::ExtractOnlyNewer() const { return m_tOptions.Words.ExtractOnlyNewer != 0; }
void cUnzip::SetExtractOnlyNewer(bool bState) { m_tOptions.Words.ExtractOnlyNewer = Flag(bState); }
bool cUnzip::SpaceToUnderScore() const { return m_tOptions.Words.SpaceToUnderScore != 0; }
void cUnzip::SetSpaceToUnderScore(bool bState) { m_tOptions.Words.SpaceToUnderScore = Flag(bState); }
bool cUnzip::PromptToOverwrite() const { return m_tOptions.Words.PromptToOverwrite != 0; }
void cUnzip::SetPromptToOverwrite(bool bState) { m_tOptions.Words.PromptToOverwrite = Flag(bState); }
int32_t cUnzip::MessageLevel() const { return m_tOptions.Words.MessageLevel; }
void cUnzip::SetMessageLevel(int32_t eLevel) { m_tOptions.Words.MessageLevel = eLevel; }
bool cUnzip::TestZip() const { return m_tOptions.Words.TestZip != 0; }
void cUnzip::SetTestZip(bool bState) { m_tOptions.Words.TestZip = Flag(bState); }
bool cUnzip::UseFolderNames() const { return m_tOptions.Words.UseFolderNames != 0; }
void cUnzip::SetUseFolderNames(bool bState) { m_tOptions.Words.UseFolderNames = Flag(bState); }
bool cUnzip::OverwriteExisting() const { return m_tOptions.Words.OverwriteExisting != 0; }
void cUnzip::SetOverwriteExisting(bool bState) { m_tOptions.Words.OverwriteExisting = Flag(bState); }
bool cUnzip::ConvertCRToCRLF() const { return m_tOptions.Words.ConvertCRToCRLF != 0; }
void cUnzip::SetConvertCRToCRLF(bool bState) { m_tOptions.Words.ConvertCRToCRLF = Flag(bState); }
bool cUnzip::CaseSensitiveFileNames() const { return m_tOptions.Words.CaseSensitiveFileNames != 0; }
void cUnzip::SetCaseSensitiveFileNames(bool bState) { m_tOptions.Words.CaseSensitiveFileNames = Flag(bState); }

// The cast cannot overflow: the entry list refuses to grow beyond INT32_MAX entries.
int32_t cUnzip::FileCount() const { return static_cast<int32_t>(m_tEntries.Count()); }

const cUnzip::Entry& cUnzip::EntryAt(int32_t lIndex) const
{
    // Numbers run from 1 to FileCount(), so number 1 is slot 0 of the list. 0 and FileCount() + 1
    // both raise error 9, and in an empty list every number does.
    if (lIndex < 1 || lIndex > FileCount())
        throw CorvexError(kErrSubscript, ExecutableBaseName(), QStringLiteral("Subscript out of range"));
    return m_tEntries.At(static_cast<size_t>(lIndex - 1));
}

cUnzip::Entry& cUnzip::EntryAt(int32_t lIndex)
{
    // Shares the range check of the const overload. Casting const away is allowed because this
    // object is not const here.
    return const_cast<Entry&>(static_cast<const cUnzip*>(this)->EntryAt(lIndex));
}

void cUnzip::NameAndFolder(int32_t lIndex, QString& sName, QString& sFolder) const
{
    sName = m_tEntries.Path(EntryAt(lIndex));
    sFolder.clear();
    mUnzip::SplitFolderAndFile(sName, sFolder);
}

// The view points into the entry list's own storage and is valid only until the entries are
// dropped.
std::string_view cUnzip::FilePathBytes(int32_t lIndex) const
{
    const Entry& e = EntryAt(lIndex);
    return {e.pPath, e.lPathLength};
}

QString cUnzip::Filename(int32_t lIndex) const
{
    QString sName, sFolder;
    NameAndFolder(lIndex, sName, sFolder);
    return sName;
}

QString cUnzip::FileDirectory(int32_t lIndex) const
{
    QString sName, sFolder;
    NameAndFolder(lIndex, sName, sFolder);
    return sFolder;
}
int64_t cUnzip::FileSize(int32_t lIndex) const { return EntryAt(lIndex).lSize; }
int64_t cUnzip::FilePackedSize(int32_t lIndex) const { return EntryAt(lIndex).lPackedSize; }
int32_t cUnzip::FileCompressionRatio(int32_t lIndex) const { return EntryAt(lIndex).iRatio; }
OleDate cUnzip::FileDate(int32_t lIndex) const { return EntryAt(lIndex).dDate; }
// The same 32 bits read as a signed number: a CRC of FFFFFFFF hex comes back as -1.
int32_t cUnzip::FileCRC(int32_t lIndex) const { return static_cast<int32_t>(EntryAt(lIndex).lCRC); }
QString cUnzip::FileCompressionMethod(int32_t lIndex) const { return m_tEntries.Method(EntryAt(lIndex)); }
bool cUnzip::FileEncrypted(int32_t lIndex) const { return EntryAt(lIndex).bEncrypted; }
bool cUnzip::FileSelected(int32_t lIndex) const { return EntryAt(lIndex).bSelected; }
uint32_t cUnzip::FileMethodNumber(int32_t lIndex) const { return EntryAt(lIndex).lMethodNumber; }
bool cUnzip::FileHasUnixMode(int32_t lIndex) const { return EntryAt(lIndex).fFacts & EntryList::kHasUnixMode; }
uint32_t cUnzip::FileUnixMode(int32_t lIndex) const { return EntryAt(lIndex).lUnixMode; }
int32_t cUnzip::FileEncryption(int32_t lIndex) const { return EntryAt(lIndex).eEncryption; }
bool cUnzip::FileZip64(int32_t lIndex) const { return EntryAt(lIndex).fFacts & EntryList::kZip64; }
bool cUnzip::FileIsLink(int32_t lIndex) const { return EntryAt(lIndex).fFacts & EntryList::kLink; }
QString cUnzip::FileLinkTarget(int32_t lIndex) const
{
    // Called for its range check alone: a bad number raises error 9, where the lookup below would
    // return an empty text as it does for an entry that is no link.
    EntryAt(lIndex);
    return m_tEntries.LinkTarget(static_cast<size_t>(lIndex - 1));
}
void cUnzip::SetFileSelected(int32_t lIndex, bool bState) { EntryAt(lIndex).bSelected = bState; }

// Entries are appended to those already in the list; SetZipFile is what empties it, so it has to
// come before each new listing. The entries arrive through Reports during the call.
void cUnzip::Directory()
{
    m_tOptions.sZipFileName = m_sZipFile;
    m_tOptions.sExtractFolder = NulText();
    m_tOptions.Words.ListContents = 1;
    m_lLastResult = 0;
    m_tLastCounts = EngineResults{};
    m_lLastCalls = 0;
    // No totals are known before the listing has run.
    StartProgress(0, 0);
    CallEngine(0, QStringList(), 0, QStringList(), nullptr);
}

bool cUnzip::Unzip()
{
    // Leaves the results and progress of the previous request as they were.
    if (m_sZipFile.isEmpty())
        return false;

    std::vector<int32_t> vSelected;
    int64_t lBytes = 0;
    for (int32_t i = 1; i <= FileCount(); ++i) {
        if (FileSelected(i)) {
            vSelected.push_back(i);
            lBytes += FileSize(i);
        }
    }
    const auto lSelected = static_cast<int32_t>(vSelected.size());
    const int32_t lUnselected = FileCount() - lSelected;
    m_lLastResult = 0;
    m_tLastCounts = EngineResults{};
    m_lLastCalls = 0;

    m_tOptions.sZipFileName = m_sZipFile;
    m_tOptions.Words.ListContents = 0;
    m_tOptions.sExtractFolder = m_sUnzipFolder;

    // Every entry selected, or none: the engine gets no names, which it takes as "every member".
    if (lSelected == 0 || lUnselected == 0) {
        // Summed anew because lBytes covers only selected entries: with none of five selected it
        // is 0, yet the engine handles all five.
        int64_t lAll = 0;
        for (int32_t i = 1; i <= FileCount(); ++i)
            lAll += FileSize(i);
        StartProgress(FileCount(), lAll);
        return UnzipCall(QStringList(), QStringList(), nullptr) != 0;
    }
    StartProgress(lSelected, lBytes);
    // The engine matches names regardless of letter case unless told otherwise, and exclude
    // names always so. With entries that differ only in case (Twin.txt, twin.txt) the request
    // goes in include lists matched exactly: the names are the entries' own.
    const bool bTwins = HasCaseTwins();
    // A short exclude list replaces several include calls when nearly everything is selected. It
    // has to fit in one call, since a second call with other exclusions would handle the members
    // that the first one left out. Case twins rule it out, because excluding one would exclude the
    // other too.
    if (!bTwins && lSelected > kMaxNames && lUnselected <= kMaxNames) {
        QStringList vExclude;
        vExclude.reserve(lUnselected);
        for (int32_t i = 1; i <= FileCount(); ++i)
            if (!FileSelected(i))
                vExclude.append(ArchivePathOf(i));
        return UnzipCall(QStringList(), vExclude, nullptr) != 0;
    }
    // Puts the user's setting back on every way out of the function, an exception included, so
    // exact matching lasts for this request only.
    struct CaseWord {
        int32_t& lWord;
        const int32_t lWas;
        ~CaseWord() { lWord = lWas; }
    } tCase{m_tOptions.Words.CaseSensitiveFileNames, m_tOptions.Words.CaseSensitiveFileNames};
    if (bTwins)
        tCase.lWord = 1;
    CarryOver tCarry;
    // Hands the names over in groups of at most kMaxNames. With 2 * kMaxNames + 1 selected entries
    // there are three calls, the last with a single name.
    for (size_t lFirst = 0; lFirst < vSelected.size(); lFirst += kMaxNames) {
        const size_t lEnd = std::min(vSelected.size(), lFirst + kMaxNames);
        QStringList vInclude;
        vInclude.reserve(static_cast<qsizetype>(lEnd - lFirst));
        for (size_t k = lFirst; k < lEnd; ++k)
            vInclude.append(ArchivePathOf(vSelected[k]));
        // The carry-over is passed only when the request takes more than one call. A stop ends the
        // remaining groups too, whether the engine reports it or the flag is found set after a
        // call.
        if (UnzipCall(vInclude, QStringList(), lSelected > kMaxNames ? &tCarry : nullptr) == EngineStopped
            || StopSet(m_pStop))
            break;
    }
    // True when any call of the request ended with a result above zero, since the largest one is
    // kept.
    return m_lLastResult != 0;
}

// Compares whole paths, so equal names in different folders are no twins. "Docs/A.txt" and
// "docs/a.TXT" both fold to "docs/a.txt", and the second one ends the search.
bool cUnzip::HasCaseTwins() const
{
    // Folded wider than the engine folds (all of Unicode, not only ASCII letters): a twin
    // too many costs exact matching, one too few loses or adds a member.
    QSet<QString> hFolded;
    hFolded.reserve(FileCount());
    for (int32_t i = 1; i <= FileCount(); ++i) {
        const QString sFolded = ArchivePathOf(i).toCaseFolded();
        if (hFolded.contains(sFolded))
            return true;
        hFolded.insert(sFolded);
    }
    return false;
}

int32_t cUnzip::UnzipCall(const QStringList& vInclude, const QStringList& vExclude, CarryOver* pCarry)
{
    return CallEngine(static_cast<int32_t>(vInclude.size()), vInclude, static_cast<int32_t>(vExclude.size()),
                      vExclude, pCarry);
}

int32_t cUnzip::CallEngine(int32_t lIncludeCount, const QStringList& vInclude, int32_t lExcludeCount,
                           const QStringList& vExclude, CarryOver* pCarry)
{
    // Lives exactly as long as this call, so its destructor has published the last entry by the
    // time the caller goes on.
    Reports tReports(*this);
    mUnzip::CallExtras tExtras;
    tExtras.pStop = m_pStop;
    tExtras.pBytesDone = &m_tProgress.lBytesDone;
    tExtras.sNameEncoding = m_sNameEncoding;
    return mUnzip::CallUnzipEngine(tReports, m_tOptions, lIncludeCount, vInclude, lExcludeCount, vExclude,
                                   tExtras, pCarry);
}

void cUnzip::NoteCallEnded(int32_t lResult, const EngineResults& tCounts)
{
    ++m_lLastCalls;
    // A request made of several calls reports its largest result and the sums of its counts:
    // results 0, 2 and 1 leave 2. The request sets both to zero before its first call.
    m_lLastResult = std::max(m_lLastResult, lResult);
    m_tLastCounts.MembersSeen += tCounts.MembersSeen;
    m_tLastCounts.MembersDone += tCounts.MembersDone;
    m_tLastCounts.MembersSkipped += tCounts.MembersSkipped;
    m_tLastCounts.MembersFailed += tCounts.MembersFailed;
}

// Runs once per request and not per engine call, so the started counts go on through all the
// groups of a split extraction.
void cUnzip::StartProgress(int64_t lMembersToDo, int64_t lBytesToDo)
{
    m_tProgress.lMembersStarted.store(0, std::memory_order_relaxed);
    m_tProgress.lBytesStarted.store(0, std::memory_order_relaxed);
    m_tProgress.lMembersToDo.store(lMembersToDo, std::memory_order_relaxed);
    m_tProgress.lBytesToDo.store(lBytesToDo, std::memory_order_relaxed);
    // This counter is a plain integer because its address is handed to the engine call; the atomic
    // reference gives the store the same protection as the others.
    std::atomic_ref<uint64_t>(m_tProgress.lBytesDone).store(0, std::memory_order_relaxed);
}

void cUnzip::SetUnzipFolder(const QString& sFolder) { m_sUnzipFolder = sFolder; }
QString cUnzip::UnzipFolder() const { return m_sUnzipFolder; }
QString cUnzip::ZipFile() const { return m_sZipFile; }

void cUnzip::GetVersion(int32_t& lMajor, int32_t& lMinor, int32_t& lRevision, OleDate& /*dDate*/,
                        QString& sExtraInfo)
{
    EngineVersion tVersion;
    std::memset(&tVersion, 0, sizeof tVersion);
    tVersion.StructureSize = sizeof tVersion;
    // Fills all but the last byte with blanks. That byte keeps the zero from the memset above, so
    // each text has an end even if the engine writes nothing into it.
    std::memset(tVersion.FirstText, ' ', sizeof tVersion.FirstText - 1);
    std::memset(tVersion.SecondText, ' ', sizeof tVersion.SecondText - 1);
    std::memset(tVersion.ThirdText, ' ', sizeof tVersion.ThirdText - 1);

    mUnzip::CallUzpVersion2(tVersion);

    // Padded or cut to exactly 10 characters: a text of four gets six blanks, and one of twelve
    // loses its last two.
    sExtraInfo = FromAnsiZ(tVersion.FirstText, sizeof tVersion.FirstText).leftJustified(10, u' ', true);
    lMajor = tVersion.Group4[0];
    lMinor = tVersion.Group4[1];
    lRevision = tVersion.Group4[2];
}

void cUnzip::SetZipFile(const QString& sFIle)
{
    m_sZipFile = sFIle;
    // The entries and facts describe the previous archive, so they go even when the same name is
    // set again.
    DropEntries();
}

void cUnzip::DropEntries()
{
    m_tEntries.Clear();
    m_tArchive = ArchiveFacts();
}

void cUnzip::RaiseOverwritePrompt(const QString& sFIle, int32_t& eResponse)
{
    // Without a receiver the response keeps the value it came in with, as do the cancel flag and
    // the password in the events below.
    if (m_pEvents)
        m_pEvents->OverWritePrompt(sFIle, eResponse);
}

void cUnzip::RaiseProgress(const QString& sMsg)
{
    if (m_pEvents)
        m_pEvents->Progress(1, sMsg);
}

void cUnzip::RaiseCancel(const QString& sMsg, bool& bCancel)
{
    if (m_pEvents)
        m_pEvents->Cancel(sMsg, bCancel);
}

void cUnzip::RaisePasswordRequest(QString& sPassword, bool& bCancel)
{
    if (m_pEvents)
        m_pEvents->PasswordRequest(sPassword, bCancel);
}

// Rebuilds the entry's path in the form the engine's name lists take, from the two parts the
// properties show.
QString cUnzip::ArchivePathOf(int32_t lIndex) const
{
    QString sName, sFolder;
    NameAndFolder(lIndex, sName, sFolder);
    return ArchivePathOf(sFolder, sName);
}

QString cUnzip::ArchivePathOf(const QString& sFolder, const QString& sName) const
{
    // An entry without a folder is handed back by its name alone, with no leading slash; a folder
    // of one NUL character counts as none. Otherwise the parts are joined and backslashes turned
    // round: "docs\img" and "a.png" give "docs/img/a.png".
    if (!sFolder.isEmpty() && sFolder != NulText()) {
        QString s = sFolder + QLatin1Char('/') + sName;
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return s;
    }
    return sName;
}
