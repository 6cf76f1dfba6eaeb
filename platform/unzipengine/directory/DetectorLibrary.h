// uchardet, the guesser of the encoding of names stored without the UTF-8 flag, loaded the
// first time an archive has such names that do not read as UTF-8 (system/SharedLibrary.h): it
// is C++ and brings thousands of relocations that a call over plain names never needs.
#pragma once

#include <uchardet.h>

#include <string>

namespace crvx {

struct DetectorFunctions {
    decltype(&::uchardet_new) create;
    decltype(&::uchardet_delete) destroy;
    decltype(&::uchardet_handle_data) handleData;
    decltype(&::uchardet_data_end) dataEnd;
    decltype(&::uchardet_get_charset) charset;
};

// Safe from any thread; null, with the reason in *why (when given), when it cannot be loaded.
const DetectorFunctions* LoadDetector(std::string* why = nullptr);

}  // namespace crvx
