#pragma once
// Finding and loading the engine library at run time, and resolving its entry points.
#include <QString>

namespace EngineLibrary {

// The address of an entry point of the engine library, loading the library first when it is
// not loaded yet. Raises CorvexError 53 with the loader's message when the library cannot be
// loaded, 453 when it lacks the entry point. Source: the executable's name.
void* EntryPoint(const char* sName);

// Load exactly this file from now on (empty: the normal lookup); unloads the current one.
void SetLibraryPath(const QString& sPath);

} // namespace EngineLibrary
