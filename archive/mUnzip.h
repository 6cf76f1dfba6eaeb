#pragma once
// The engine binding: the one engine call and the five callbacks that turn the engine's
// traffic into entries and events of the archive object of the running call.
//
// The engine library (libcrvxzip10.so) is looked up at the first engine call, never at
// start-up: beside the executable first, then on the normal library path. A successful load
// is kept for the life of the process; a failed one is tried again at the next call. When the
// library or an entry point is missing, the call raises CorvexError 53 (library) or 453
// (entry point) with the loader's own message.
#include "archive/cUnzip.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace mUnzip {

// Lists or extracts through Wiz_SingleEntryUnzip. Names are read from index 0 to count - 1;
// more than 1023 names of a list do not fit. Every error of the preparation or the call is
// raised again with its number and description and the source "<executable>.Corvex".
// Engine changes to the option block are copied back into it, and the engine's result and
// counts go to the archive object (NoteCallEnded).
//
// The call's own state (its archive object, a declined password request) belongs to the
// calling thread and to this one call. With pCarry the call continues an earlier one of the
// same request: an overwrite answer "to all" is given without asking, a declined password
// request stays declined, and a password that worked before is offered once before the user
// is asked; pCarry gets what this call adds.
int32_t CallUnzipEngine(cUnzip& cArchive, cUnzip::OptionBlock& tOptions, int32_t lIncludeCount,
                        const QStringList& vInclude, int32_t lExcludeCount,
                        const QStringList& vExclude, cUnzip::CarryOver* pCarry = nullptr);

// Fills the version record through UzpVersion2; a missing library raises the loader's error
// unchanged (no ".Corvex" source).
void CallUzpVersion2(EngineVersion& tVersion);

// Every "/" becomes "\"; returns one more than the 1-based position of the last one replaced,
// or 1 when there was none.
int32_t ToBackslashes(QString& sText);

// Leaves the part after the last "/" in sPath and puts the part before it, with "\"
// separators, in sFolder; without a "/" both stay as they are. sPath is cut at a NUL first.
void SplitFolderAndFile(QString& sPath, QString& sFolder);

// The archive object of this thread's running call; null outside a call.
cUnzip* CurrentUnzip();
// True once a password request of this thread's running (or last) call was declined.
bool PasswordCancelled();

// For tests only: load exactly this library file instead of looking the engine up (an empty
// path restores the normal lookup). Drops the library loaded so far.
void SetEngineLibraryPath(const QString& sPath);

} // namespace mUnzip
