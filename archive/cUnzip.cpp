#include "archive/cUnzip.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"
#include "archive/mUnzip.h"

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

} // namespace

cUnzip::cUnzip()
{
    std::memset(&m_tOptions.Words, 0, sizeof m_tOptions.Words);
}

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

int32_t cUnzip::FileCount() const { return static_cast<int32_t>(m_tEntries.Count()); }

const cUnzip::Entry& cUnzip::EntryAt(int32_t lIndex) const
{
    if (lIndex < 1 || lIndex > FileCount())
        throw CorvexError(kErrSubscript, ExecutableBaseName(), QStringLiteral("Subscript out of range"));
    return m_tEntries.At(static_cast<size_t>(lIndex - 1));
}

cUnzip::Entry& cUnzip::EntryAt(int32_t lIndex)
{
    return const_cast<Entry&>(static_cast<const cUnzip*>(this)->EntryAt(lIndex));
}

void cUnzip::NameAndFolder(int32_t lIndex, QString& sName, QString& sFolder) const
{
    sName = m_tEntries.Path(EntryAt(lIndex));
    sFolder.clear();
    mUnzip::SplitFolderAndFile(sName, sFolder);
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
int32_t cUnzip::FileCRC(int32_t lIndex) const { return static_cast<int32_t>(EntryAt(lIndex).lCRC); }
QString cUnzip::FileCompressionMethod(int32_t lIndex) const { return m_tEntries.Method(EntryAt(lIndex)); }
bool cUnzip::FileEncrypted(int32_t lIndex) const { return EntryAt(lIndex).bEncrypted; }
bool cUnzip::FileSelected(int32_t lIndex) const { return EntryAt(lIndex).bSelected; }
void cUnzip::SetFileSelected(int32_t lIndex, bool bState) { EntryAt(lIndex).bSelected = bState; }

void cUnzip::Directory()
{
    m_tOptions.sZipFileName = m_sZipFile;
    m_tOptions.sExtractFolder = NulText();
    m_tOptions.Words.ListContents = 1;
    m_lLastResult = 0;
    m_tLastCounts = EngineResults{};
    m_lLastCalls = 0;
    StartProgress(0, 0);
    mUnzip::CallUnzipEngine(*this, m_tOptions, 0, QStringList(), 0, QStringList());
}

bool cUnzip::Unzip()
{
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
        int64_t lAll = 0;
        for (int32_t i = 1; i <= FileCount(); ++i)
            lAll += FileSize(i);
        StartProgress(FileCount(), lAll);
        return UnzipCall(QStringList(), QStringList(), nullptr) != 0;
    }
    StartProgress(lSelected, lBytes);
    if (lSelected > kMaxNames && lUnselected <= kMaxNames) {
        QStringList vExclude;
        vExclude.reserve(lUnselected);
        for (int32_t i = 1; i <= FileCount(); ++i)
            if (!FileSelected(i))
                vExclude.append(ArchivePathOf(i));
        return UnzipCall(QStringList(), vExclude, nullptr) != 0;
    }
    CarryOver tCarry;
    for (size_t lFirst = 0; lFirst < vSelected.size(); lFirst += kMaxNames) {
        const size_t lEnd = std::min(vSelected.size(), lFirst + kMaxNames);
        QStringList vInclude;
        vInclude.reserve(static_cast<qsizetype>(lEnd - lFirst));
        for (size_t k = lFirst; k < lEnd; ++k)
            vInclude.append(ArchivePathOf(vSelected[k]));
        if (UnzipCall(vInclude, QStringList(), lSelected > kMaxNames ? &tCarry : nullptr) == EngineStopped)
            break;
    }
    return m_lLastResult != 0;
}

int32_t cUnzip::UnzipCall(const QStringList& vInclude, const QStringList& vExclude, CarryOver* pCarry)
{
    return mUnzip::CallUnzipEngine(*this, m_tOptions, static_cast<int32_t>(vInclude.size()), vInclude,
                                   static_cast<int32_t>(vExclude.size()), vExclude, pCarry);
}

void cUnzip::NoteCallEnded(int32_t lResult, const EngineResults& tCounts)
{
    ++m_lLastCalls;
    m_lLastResult = std::max(m_lLastResult, lResult);
    m_tLastCounts.MembersSeen += tCounts.MembersSeen;
    m_tLastCounts.MembersDone += tCounts.MembersDone;
    m_tLastCounts.MembersSkipped += tCounts.MembersSkipped;
    m_tLastCounts.MembersFailed += tCounts.MembersFailed;
}

void cUnzip::StartProgress(int64_t lMembersToDo, int64_t lBytesToDo)
{
    m_tProgress.lMembersStarted.store(0, std::memory_order_relaxed);
    m_tProgress.lBytesStarted.store(0, std::memory_order_relaxed);
    m_tProgress.lMembersToDo.store(lMembersToDo, std::memory_order_relaxed);
    m_tProgress.lBytesToDo.store(lBytesToDo, std::memory_order_relaxed);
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
    std::memset(tVersion.FirstText, ' ', sizeof tVersion.FirstText - 1);
    std::memset(tVersion.SecondText, ' ', sizeof tVersion.SecondText - 1);
    std::memset(tVersion.ThirdText, ' ', sizeof tVersion.ThirdText - 1);

    mUnzip::CallUzpVersion2(tVersion);

    sExtraInfo = FromAnsiZ(tVersion.FirstText, sizeof tVersion.FirstText).leftJustified(10, u' ', true);
    lMajor = tVersion.Group4[0];
    lMinor = tVersion.Group4[1];
    lRevision = tVersion.Group4[2];
}

void cUnzip::SetZipFile(const QString& sFIle)
{
    m_sZipFile = sFIle;
    DropEntries();
}

void cUnzip::DropEntries()
{
    m_tEntries.Clear();
}

void cUnzip::RaiseOverwritePrompt(const QString& sFIle, int32_t& eResponse)
{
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

QString cUnzip::ArchivePathOf(int32_t lIndex) const
{
    QString sName, sFolder;
    NameAndFolder(lIndex, sName, sFolder);
    return ArchivePathOf(sFolder, sName);
}

QString cUnzip::ArchivePathOf(const QString& sFolder, const QString& sName) const
{
    if (!sFolder.isEmpty() && sFolder != NulText()) {
        QString s = sFolder + QLatin1Char('/') + sName;
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return s;
    }
    return sName;
}
