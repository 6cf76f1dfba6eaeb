/*
 * Builds message lines and hands them to the print callback. Info, Problem and Summary test the
 * message level and then go through Print, which escapes control characters on the way out. At
 * levels other than 0 and 1 nothing is printed, but Problem still raises the result.
 */
#include "system/Reporter.h"

namespace crvx {

namespace {

// The unsigned parameter matters: as signed char, UTF-8 bytes from 0x80 up would be negative and
// pass for controls.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// C1 controls (U+0080..U+009F) arrive as C2 80..C2 9F.
bool IsC1At(std::string_view s, size_t i)
{
    // The length is tested before the next byte is read; a lone C2 at the end is no C1 control and
    // is kept as it is.
    return static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
           static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

void AppendHex(std::string& out, unsigned char c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    // High digit first: 0x1B gives 1 and 11, written \x1b.
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
}

}  // namespace

std::string EscapeControls(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (IsC1At(s, i)) {
            // The second byte equals the code point, so C2 9B becomes \x9b; the increment steps
            // over the pair.
            AppendHex(out, static_cast<unsigned char>(s[++i]));
            continue;
        }
        if (!IsControl(c)) {
            out.push_back(s[i]);
            continue;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            AppendHex(out, c);
        }
    }
    return out;
}

std::string SkippedMessage(std::string_view sName, std::string_view sWhy)
{
    return "skipped " + std::string(sName) + ": " + std::string(sWhy);
}

std::string CannotWriteMessage(std::string_view sName, std::string_view sWhy)
{
    return "cannot write " + std::string(sName) + ": " + std::string(sWhy);
}

std::string MemberErrorMessage(bool bTesting, std::string_view sName, std::string_view sWhy)
{
    return (bTesting ? "error testing " : "error extracting ") + std::string(sName) + ": " + std::string(sWhy);
}

std::string ArchiveMessage(std::string_view sPath, std::string_view sWhy)
{
    return std::string(sPath) + ": " + std::string(sWhy);
}

void Reporter::Print(std::string_view sLine) const
{
    if (!m_print || sLine.empty())
        return;
    for (size_t i = 0; i < sLine.size(); ++i) {
        // The first control found has the entire line escaped and sent; a line with none goes out
        // below without a copy.
        if (IsControl(static_cast<unsigned char>(sLine[i])) || IsC1At(sLine, i)) {
            const std::string escaped = EscapeControls(sLine);
            m_print(escaped.data(), static_cast<uint32_t>(escaped.size()));
            return;
        }
    }
    m_print(sLine.data(), static_cast<uint32_t>(sLine.size()));
}

void Reporter::Info(std::string_view sLine) const
{
    if (m_level == 0)
        Print(sLine);
}

void Reporter::Problem(std::string_view sLine, EngineResult eCode)
{
    // Raised before the level is tested, so a silent call still returns the code.
    Raise(eCode);
    if (m_level == 0 || m_level == 1)
        Print(sLine);
}

void Reporter::Summary(std::string_view sLine) const
{
    if (m_level == 0 || m_level == 1)
        Print(sLine);
}

}  // namespace crvx
