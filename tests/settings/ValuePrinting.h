#pragma once
// Readable failure messages for values and stored registry data.
#include "settings/RegistryValue.h"
#include "tests/settings/RawRegistry.h"

#include <ostream>

inline void PrintTo(const RegistryValue& v, std::ostream* os)
{
    static const char* const kinds[] = {"empty", "int16", "int32", "text", "bytes"};
    *os << kinds[static_cast<int>(v.kind())] << " ";
    if (v.IsBytes())
        *os << v.Bytes().toHex(' ').constData();
    else if (!v.IsEmpty())
        *os << '"' << v.ToText().toUtf8().replace('\0', "\\0").constData() << '"';
}

inline void PrintTo(const RawValue& v, std::ostream* os)
{
    *os << "type " << v.dwType << " bytes "
        << QByteArray(v.data.data(), static_cast<qsizetype>(v.data.size())).toHex(' ').constData();
}
