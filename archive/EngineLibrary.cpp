/*
 * Opens the engine's shared library on first demand and resolves its functions by name. One
 * process-wide state holds the open handle and an optional explicit path; a request for an entry
 * point runs the lookup when no handle is held, then asks the loader for the symbol. Setting a
 * path drops the handle, so the next request loads anew.
 */
#include "archive/EngineLibrary.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <memory>

namespace {

constexpr const char* kLibraryName = "libcrvxzip10.so";
constexpr int32_t kErrFileNotFound = 53;
constexpr int32_t kErrNoEntryPoint = 453;

// unique_ptr calls this only for a non-null handle, so dlclose never receives null.
struct LibraryCloser {
    void operator()(void* hLibrary) const { dlclose(hLibrary); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

struct State {
    LibraryHandle hLibrary;
    QString sExplicitPath;
};

State& TheState()
{
    static State s;
    return s;
}

QString LoaderMessage()
{
    const char* p = dlerror();
    return p ? FromAnsiZ(p) : QStringLiteral("unknown loader error");
}

LibraryHandle Open(const QByteArray& sFile)
{
    // Discards an older loader error, so that the message read after a failure belongs to this
    // dlopen.
    dlerror();
    void* h = dlopen(sFile.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw CorvexError(kErrFileNotFound, ExecutableBaseName(), LoaderMessage());
    return LibraryHandle(h);
}

// The library beside the executable wins (the build tree), then the installed program's private
// folder relative to the executable; when there is none there, the loader's own search path
// decides (the plain file name).
LibraryHandle Lookup()
{
    const QString sExplicit = TheState().sExplicitPath;
    if (!sExplicit.isEmpty())
        return Open(QFile::encodeName(sExplicit));
    const QString sExeDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    for (const QString& sDir : {sExeDir, sExeDir + QLatin1Char('/') + QLatin1String(CORVEX_ENGINE_FROM_BINDIR)}) {
        const QString sCandidate = QDir::cleanPath(sDir + QLatin1Char('/') + QLatin1String(kLibraryName));
        if (QFileInfo::exists(sCandidate))
            return Open(QFile::encodeName(sCandidate));
    }
    return Open(QByteArray(kLibraryName));
}

} // namespace

namespace EngineLibrary {

void* EntryPoint(const char* sName)
{
    State& s = TheState();
    if (!s.hLibrary)
        s.hLibrary = Lookup();
    dlerror();
    void* p = dlsym(s.hLibrary.get(), sName);
    if (!p)
        throw CorvexError(kErrNoEntryPoint, ExecutableBaseName(), LoaderMessage());
    return p;
}

void SetLibraryPath(const QString& sPath)
{
    State& s = TheState();
    // Closes the library; addresses EntryPoint returned earlier must not be called afterwards.
    s.hLibrary.reset();
    s.sExplicitPath = sPath;
}

} // namespace EngineLibrary
