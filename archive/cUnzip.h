#pragma once
// The archive object: one ZIP archive at a time, its engine options, its entry list with a
// selection mark per entry, and the two engine requests (Directory lists, Unzip extracts).
//
// Entry properties take lIndex from 1 to FileCount(); any other index raises CorvexError 9
// "Subscript out of range" and changes nothing. Errors of the engine call itself reach the
// caller of Directory/Unzip with the source "<executable>.Corvex".
#include "common/OleDate.h"
#include "archive/EntryList.h"
#include "archive/MemberOutcome.h"
#include "archive/cUnzipEvents.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

class cUnzip
{
    using Entry = EntryList::Entry;

public:
    cUnzip();
    cUnzip(const cUnzip&) = delete;
    cUnzip& operator=(const cUnzip&) = delete;

    // Who receives the events; none by default (events are then dropped).
    void SetEvents(cUnzipEvents* pEvents) { m_pEvents = pEvents; }
    cUnzipEvents* Events() const { return m_pEvents; }
    // Who receives how each member of an extraction or test ended; none by default.
    void SetOutcomes(cUnzipOutcomes* pOutcomes) { m_pOutcomes = pOutcomes; }
    cUnzipOutcomes* Outcomes() const { return m_pOutcomes; }
    // The flag the engine watches during this object's requests: any thread may set it
    // (std::atomic_ref store of 1) to stop the running request, also inside a large member;
    // the member in progress leaves nothing behind. The caller clears it. Null: none.
    void SetStopFlag(int32_t* pStop) { m_pStop = pStop; }
    int32_t* StopFlag() const { return m_pStop; }

    // Options: each reads and writes one word of the option block, sent at the next
    // Directory or Unzip. Booleans are stored as 1 or 0.
    bool ExtractOnlyNewer() const;
    void SetExtractOnlyNewer(bool bState);
    bool SpaceToUnderScore() const;
    void SetSpaceToUnderScore(bool bState);
    bool PromptToOverwrite() const;
    void SetPromptToOverwrite(bool bState);
    int32_t MessageLevel() const;
    void SetMessageLevel(int32_t eLevel);
    bool TestZip() const;
    void SetTestZip(bool bState);
    bool UseFolderNames() const;
    void SetUseFolderNames(bool bState);
    bool OverwriteExisting() const;
    void SetOverwriteExisting(bool bState);
    bool ConvertCRToCRLF() const;
    void SetConvertCRToCRLF(bool bState);
    bool CaseSensitiveFileNames() const;
    void SetCaseSensitiveFileNames(bool bState);
    // The encoding of names stored without the UTF-8 flag, sent with every request: empty
    // lets the engine detect it; else a name such as "CP932" or "ISO-8859-2" (one the engine
    // does not know fails the call with EngineBadParameter).
    QString NameEncoding() const { return m_sNameEncoding; }
    void SetNameEncoding(const QString& sEncoding) { m_sNameEncoding = sEncoding; }

    // The entry list, numbered from 1.
    int32_t FileCount() const;
    QString Filename(int32_t lIndex) const;
    QString FileDirectory(int32_t lIndex) const;   // "\" separators, no trailing one
    // The entry's whole path as the engine gave it (8-bit, "/" separators), for looking at
    // many entries without converting each; valid as long as the entry list.
    std::string_view FilePathBytes(int32_t lIndex) const;
    int64_t FileSize(int32_t lIndex) const;        // uncompressed bytes
    int64_t FilePackedSize(int32_t lIndex) const;  // compressed bytes
    int32_t FileCompressionRatio(int32_t lIndex) const;
    OleDate FileDate(int32_t lIndex) const;
    int32_t FileCRC(int32_t lIndex) const;
    QString FileCompressionMethod(int32_t lIndex) const;
    bool FileEncrypted(int32_t lIndex) const;
    bool FileSelected(int32_t lIndex) const;
    void SetFileSelected(int32_t lIndex, bool bState);
    // The listing's further facts of an entry; 0, false or empty when the engine gave none.
    // Read them once the listing has ended.
    uint32_t FileMethodNumber(int32_t lIndex) const;  // the archive's method number
    bool FileHasUnixMode(int32_t lIndex) const;
    uint32_t FileUnixMode(int32_t lIndex) const;      // st_mode bits, when FileHasUnixMode
    int32_t FileEncryption(int32_t lIndex) const;     // a MemberEncryption
    bool FileZip64(int32_t lIndex) const;
    bool FileIsLink(int32_t lIndex) const;
    QString FileLinkTarget(int32_t lIndex) const;     // as stored; empty for other entries

    // The last Directory's facts about the whole archive; ArchiveKnown() is false until the
    // engine gave them (and after ZipFile is written). Read them once the listing has ended.
    bool ArchiveKnown() const { return m_tArchive.bKnown; }
    QString ArchiveComment() const { return m_tArchive.sComment; }
    uint64_t ArchiveBytesAhead() const { return m_tArchive.lBytesAhead; }  // e.g. a self-extracting stub
    bool ArchiveZip64() const { return m_tArchive.bZip64; }
    uint64_t ArchiveSize() const { return m_tArchive.lSize; }             // bytes of the file
    uint64_t ArchiveMemberCount() const { return m_tArchive.lMembers; }   // folders included
    QString ArchiveNameEncoding() const { return m_tArchive.sNameEncoding; }  // the one used

    // Appends every member of ZipFile() to the entry list (the list is not emptied first).
    void Directory();
    // Extracts the selected entries (all of them when all or none are selected) into
    // UnzipFolder(); with TestZip() set, tests them and writes nothing. False without an
    // engine call when ZipFile() is empty; otherwise true exactly when the engine's result
    // is not 0.
    //
    // A selection of any size goes to the engine, whose name lists hold at most 1023 names:
    // the selected names, or the unselected ones as the exclude list when they fit; else
    // several calls of at most 1023 names each, in list order. When two entries differ only
    // in letter case, the names go in include lists matched exactly (CaseSensitiveFileNames
    // is 1 for that request only): the engine's exclude list ignores case. An overwrite answer "to
    // all", a password that worked and a declined password request carry over from one of
    // those calls to the next, so the user is asked no more often than in one call. A call
    // that was stopped ends the request. The result is the most serious of the calls'.
    bool Unzip();

    // The last Directory's or Unzip's engine result (0 before any) and the engine's counts,
    // added up over the calls of one Unzip.
    int32_t LastResult() const { return m_lLastResult; }
    const EngineResults& LastCounts() const { return m_tLastCounts; }
    // How many engine calls the last request made.
    int32_t LastCallCount() const { return m_lLastCalls; }

    // Progress of the running request, readable from any thread while it runs: members
    // started (each member the engine is about to handle) and their sizes, the bytes the
    // engine decoded (tested or written) so far, of the members and bytes to do (0 to do for
    // a listing).
    struct CallProgress {
        std::atomic<int64_t> lMembersStarted{0};
        std::atomic<int64_t> lBytesStarted{0};
        std::atomic<int64_t> lMembersToDo{0};
        std::atomic<int64_t> lBytesToDo{0};
        // The engine adds to it with atomic adds of its own (the extended call's pBytesDone).
        alignas(std::atomic_ref<uint64_t>::required_alignment) uint64_t lBytesDone = 0;
        uint64_t BytesDone() const
        {
            return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(lBytesDone)).load(std::memory_order_relaxed);
        }
    };
    const CallProgress& Progress() const { return m_tProgress; }

    void SetUnzipFolder(const QString& sFolder);
    QString UnzipFolder() const;
    QString ZipFile() const;
    // dDate is left as it is; sExtraInfo is always 10 characters.
    void GetVersion(int32_t& lMajor, int32_t& lMinor, int32_t& lRevision, OleDate& dDate,
                    QString& sExtraInfo);
    // Stores the path and drops every entry.
    void SetZipFile(const QString& sFIle);

    // During a PasswordRequest event: the engine's prompt (it says so when the last password
    // was wrong) and the member that needs the password, "\" separators.
    QString PasswordPrompt() const { return m_sPasswordPrompt; }
    QString PasswordMember() const { return m_sPasswordMember; }

    // What one engine call of an extraction hands to the next one of the same request.
    struct CarryOver {
        int32_t eOverwriteToAll = 0;  // OverwriteAll or OverwriteNone, once answered
        QString sPassword;            // the last password the user gave that opened a member
        bool bPasswordDeclined = false;
    };

    // The option block as the engine gets it: the words live here, the two texts in the
    // strings below (the pointers stay null; the binding converts the texts for each call).
    struct OptionBlock {
        UnzipOptions Words;
        QString sZipFileName;
        QString sExtractFolder;
    };

private:
    // What the binding reports to during this object's calls.
    class Reports;
    friend class Reports;

    const Entry& EntryAt(int32_t lIndex) const;
    Entry& EntryAt(int32_t lIndex);
    // The entry's name and folder, "\" separators in the folder.
    void NameAndFolder(int32_t lIndex, QString& sName, QString& sFolder) const;
    void DropEntries();
    QString ArchivePathOf(const QString& sFolder, const QString& sName) const;
    QString ArchivePathOf(int32_t lIndex) const;
    void StartProgress(int64_t lMembersToDo, int64_t lBytesToDo);
    void NoteCallEnded(int32_t lResult, const EngineResults& tCounts);
    // One engine call with this object's reports and extras.
    int32_t CallEngine(int32_t lIncludeCount, const QStringList& vInclude, int32_t lExcludeCount,
                       const QStringList& vExclude, CarryOver* pCarry);
    void RaiseOverwritePrompt(const QString& sFIle, int32_t& eResponse);
    void RaiseProgress(const QString& sMsg);
    void RaiseCancel(const QString& sMsg, bool& bCancel);
    void RaisePasswordRequest(QString& sPassword, bool& bCancel);
    // True when two entries' paths are equal but for letter case.
    bool HasCaseTwins() const;
    // One engine call of an extraction; vExclude set: the include list is empty.
    int32_t UnzipCall(const QStringList& vInclude, const QStringList& vExclude, CarryOver* pCarry);

    QString m_sZipFile;
    QString m_sUnzipFolder;
    OptionBlock m_tOptions;
    cUnzipEvents* m_pEvents = nullptr;
    cUnzipOutcomes* m_pOutcomes = nullptr;
    int32_t* m_pStop = nullptr;
    QString m_sNameEncoding;
    QString m_sPasswordPrompt;
    QString m_sPasswordMember;
    struct ArchiveFacts {
        bool bKnown = false;
        bool bZip64 = false;
        uint64_t lSize = 0;
        uint64_t lBytesAhead = 0;
        uint64_t lMembers = 0;
        QString sComment;
        QString sNameEncoding;
    };
    ArchiveFacts m_tArchive;

    EntryList m_tEntries;
    int32_t m_lLastResult = 0;
    EngineResults m_tLastCounts{};
    int32_t m_lLastCalls = 0;
    bool m_bAddCounts = false;
    CallProgress m_tProgress;
};
