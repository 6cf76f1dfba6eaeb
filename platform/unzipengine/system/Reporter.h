// The engine's messages and its result: one PrintCallback call per line, filtered by the
// message level, and the most serious result code seen so far. Also the one place for the
// forms member messages take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crvxzip10.h"

namespace crvx {

// s with its control characters (C0, DEL and C1) written out as \n, \r, \t or \xHH, so a
// member name can neither split a message into two lines nor drive a terminal.
std::string EscapeControls(std::string_view s);

// The forms of the messages about one member or the archive.
std::string SkippedMessage(std::string_view sName, std::string_view sWhy);      // "skipped <name>: <why>"
std::string CannotWriteMessage(std::string_view sName, std::string_view sWhy);  // "cannot write <name>: <why>"
std::string MemberErrorMessage(bool bTesting, std::string_view sName,
                               std::string_view sWhy);  // "error testing|extracting <name>: <why>"
std::string ArchiveMessage(std::string_view sPath, std::string_view sWhy);     // "<archive>: <why>"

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
    // Every line leaves through here, escaped.
    void Print(std::string_view sLine) const;

    PrintCallbackType m_print;
    int32_t m_level;
    int32_t m_result = EngineOk;
};

}  // namespace crvx
