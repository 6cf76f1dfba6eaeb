// Libraries the engine loads the first time a call needs them rather than with itself: the
// loader's work of mapping and relocating them (and their own start-up) would otherwise be
// paid by every call, even one with a single small deflated member. Each is opened by its file
// name (soname) once per process and never unloaded, its functions bound into a table; when
// it cannot be loaded, the reason is kept for whoever asks.
#pragma once

#include <string>

namespace crvx {

// Opens one library and binds its functions, keeping the first reason it cannot be had.
// what: the library in words ("the XZ library"); soname: its file name ("liblzma.so.5").
class LibraryBinder {
public:
    LibraryBinder(const char* what, const char* soname) : m_what(what), m_soname(soname) {}

    // False (with Why() set) when the library cannot be opened.
    bool Open();
    // False, with the reason Open gives for a library that is not there, without trying
    // (for the fault hook).
    bool Absent();
    // Sets f to the function name of the open library; false (with Why() set) when it lacks it.
    template <class F>
    bool Bind(const char* name, F& f)
    {
        f = reinterpret_cast<F>(Symbol(name));
        return f != nullptr;
    }
    const std::string& Why() const { return m_why; }

private:
    void* Symbol(const char* name);

    const char* m_what;
    const char* m_soname;
    void* m_handle = nullptr;
    std::string m_why;
};

// A library's table of functions, loaded when the object is made: keep one as a function's
// static, which C++ makes once per process and safely from any thread. bind fills the table
// through the binder, once the library is open.
template <class Table>
class LoadedLibrary {
public:
    using Binder = bool (*)(LibraryBinder&, Table&);
    LoadedLibrary(const char* what, const char* soname, Binder bind) : m_what(what), m_soname(soname), m_bind(bind)
    {
        m_ok = Load(m_table, m_why);
    }

    // The table, or null with the reason in *why (when given).
    const Table* Get(std::string* why) const;

private:
    bool Load(Table& table, std::string& why, bool absent = false) const
    {
        LibraryBinder binder(m_what, m_soname);
        const bool ok = (absent ? binder.Absent() : binder.Open()) && m_bind(binder, table);
        if (!ok)
            why = binder.Why();
        return ok;
    }

    const char* m_what;
    const char* m_soname;
    Binder m_bind;
    Table m_table{};
    bool m_ok = false;
    std::string m_why;
};

namespace faults {

// Tests only: the library of this file name is one that cannot be opened, from now on and
// whether or not it was loaded before, until RestoreLibraries (the library itself is loaded
// all the same when first asked for, so that it serves once restored). Unarmed, a check is
// one relaxed atomic load.
void HideLibrary(const char* soname);
void RestoreLibraries();
bool LibraryHidden(const char* soname);

}  // namespace faults

template <class Table>
const Table* LoadedLibrary<Table>::Get(std::string* why) const
{
    if (faults::LibraryHidden(m_soname)) {
        // The reason a process without it would give.
        Table unused{};
        std::string missing;
        Load(unused, missing, true);
        if (why)
            *why = missing;
        return nullptr;
    }
    if (!m_ok && why)
        *why = m_why;
    return m_ok ? &m_table : nullptr;
}

}  // namespace crvx
