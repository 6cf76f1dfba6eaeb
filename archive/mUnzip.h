#pragma once
// The engine binding: the one engine call (the extended one, Wiz_SingleEntryUnzipEx) and the
// callbacks that turn the engine's traffic into reports to whoever made the call (the archive
// object, through CallReports).
//
// The engine library (libcrvxzip10.so) is looked up at the first engine call, never at
// start-up: beside the executable first, then in the installed program's private folder
// (relative to the executable), then on the normal library path. A successful load
// is kept for the life of the process; a failed one is tried again at the next call. When the
// library or an entry point is missing, the call raises CorvexError 53 (library) or 453
// (entry point) with the loader's own message.
#include "archive/MemberOutcome.h"
#include "archive/cUnzip.h"
#include "common/OleDate.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string_view>

namespace mUnzip {

// One member report of a listing, as the engine gave it: path and method name in the engine's
// 8-bit form, valid until the report returns.
struct EntryReport {
    std::string_view sPath;
    std::string_view sMethod;
    OleDate dDate = 0;
    int64_t lSize = 0;
    int64_t lPackedSize = 0;
    int32_t lCRC = 0;
    int32_t iRatio = 0;   // low 16 bits, signed
    bool bEncrypted = false;
};

// What one engine call reports, to whoever made it. Called only on the calling thread, from
// inside CallUnzipEngine; an error thrown out of a report is dropped (the engine never sees it).
class CallReports
{
public:
    virtual ~CallReports() = default;
    virtual void Entry(const EntryReport& tEntry) = 0;
    // Right after a member's Entry (also one that added nothing, such as a folder).
    virtual void Details(const MemberDetails& tDetails) = 0;
    // Once, before the first member of a listing.
    virtual void Archive(const ArchiveDetails& tDetails) = 0;
    // A printed line, "\" for every "/".
    virtual void Progress(const QString& sMsg) = 0;
    // eResponse arrives as OverwriteNo.
    virtual void OverWritePrompt(const QString& sFIle, int32_t& eResponse) = 0;
    // sPrompt: the engine's words (it says so when the last password was wrong); sName: the
    // member. sPassword arrives empty, bCancel false.
    virtual void PasswordRequest(const QString& sPrompt, const QString& sName, QString& sPassword,
                                 bool& bCancel) = 0;
    // Before each selected member; true stops the call.
    virtual bool MemberStarting(const QString& sName, uint64_t lSize) = 0;
    virtual void Outcome(const MemberOutcomeReport& tOutcome) = 0;
    // After the engine returned: its result and its figures.
    virtual void Ended(int32_t lResult, const EngineResults& tCounts) = 0;
};

// What the extended call adds to a call beyond the option block.
struct CallExtras {
    int32_t* pStop = nullptr;        // any thread may set it to stop the call, also inside a member
    uint64_t* pBytesDone = nullptr;  // the engine adds the bytes it decoded
    QString sNameEncoding;           // empty: the engine detects it
};

// Lists or extracts through Wiz_SingleEntryUnzipEx. Names are read from index 0 to count - 1; more than 1023 names of a list do not fit. Every error of the
// preparation or the call is raised again with its number and description and the source
// "<executable>.Corvex". The option block is copied back as the engine left it (this engine
// leaves it as it was).
//
// The call's own state (its reports, a declined password request) belongs to the calling
// thread and to this one call. With pCarry the call continues an earlier one of the same
// request: an overwrite answer "to all" is given without asking, a declined password request
// stays declined, and a password that worked before is offered once before the user is
// asked; pCarry gets what this call adds.
int32_t CallUnzipEngine(CallReports& tReports, cUnzip::OptionBlock& tOptions, int32_t lIncludeCount,
                        const QStringList& vInclude, int32_t lExcludeCount, const QStringList& vExclude,
                        const CallExtras& tExtras = CallExtras(), cUnzip::CarryOver* pCarry = nullptr);

// Fills the version record through UzpVersion2; a missing library raises the loader's error
// unchanged (no ".Corvex" source).
void CallUzpVersion2(EngineVersion& tVersion);

// Every "/" becomes "\"; returns one more than the 1-based position of the last one replaced,
// or 1 when there was none.
int32_t ToBackslashes(QString& sText);

// Leaves the part after the last "/" in sPath and puts the part before it, with "\"
// separators, in sFolder; without a "/" both stay as they are. sPath is cut at a NUL first.
void SplitFolderAndFile(QString& sPath, QString& sFolder);

// True while this thread is inside an engine call.
bool InCall();
// True once a password request of this thread's running (or last) call was declined.
bool PasswordCancelled();

// For tests only: load exactly this library file instead of looking the engine up (an empty
// path restores the normal lookup). Drops the library loaded so far.
void SetEngineLibraryPath(const QString& sPath);

} // namespace mUnzip
