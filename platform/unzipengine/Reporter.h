// The engine's messages and its result: one PrintCallback call per line, filtered by the
// message level, and the most serious result code seen so far.
#pragma once

#include <cstdint>
#include <string_view>

#include "crvxzip10.h"

namespace crvx {

class Reporter {
public:
    Reporter(PrintCallbackType print, int32_t iMessageLevel)
        : m_print(print), m_level(iMessageLevel)
    {
    }

    // What the engine does (level 0 only).
    void Info(std::string_view sLine) const;
    // Something went wrong or was skipped (levels 0 and 1); raises the result to eCode.
    void Problem(std::string_view sLine, EngineResult eCode);
    // The closing line (levels 0 and 1).
    void Summary(std::string_view sLine) const;

    void Raise(EngineResult eCode)
    {
        if (eCode > m_result)
            m_result = eCode;
    }
    int32_t Result() const { return m_result; }

private:
    void Print(std::string_view sLine) const;

    PrintCallbackType m_print;
    int32_t m_level;
    int32_t m_result = EngineOk;
};

}  // namespace crvx
