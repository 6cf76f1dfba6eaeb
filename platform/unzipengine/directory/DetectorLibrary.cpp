#include "directory/DetectorLibrary.h"

#include <string>

#include "system/SharedLibrary.h"

namespace crvx {

namespace {

// The file name (soname) of the library the build was made against, from CMake.
constexpr char kUchardet[] = CRVX_LIBUCHARDET_SONAME;

bool BindDetector(LibraryBinder& b, DetectorFunctions& f)
{
    return b.Bind("uchardet_new", f.create) && b.Bind("uchardet_delete", f.destroy) &&
           b.Bind("uchardet_handle_data", f.handleData) && b.Bind("uchardet_data_end", f.dataEnd) &&
           b.Bind("uchardet_get_charset", f.charset);
}

}  // namespace

const DetectorFunctions* LoadDetector(std::string* why)
{
    static const LoadedLibrary<DetectorFunctions> lib("the encoding detector", kUchardet, &BindDetector);
    return lib.Get(why);
}

}  // namespace crvx
