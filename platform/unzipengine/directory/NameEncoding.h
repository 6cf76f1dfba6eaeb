// Names stored without the UTF-8 flag and without a Unicode path extra, and the archive
// comment: the encoding they are read in (detected over all of them, or the caller's
// choice) and the one converter of a call. A call's own object: calls on other threads
// have theirs.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace crvx {

class NameEncoding {
public:
    NameEncoding() = default;
    ~NameEncoding();
    NameEncoding(const NameEncoding&) = delete;
    NameEncoding& operator=(const NameEncoding&) = delete;

    // "" (or null) detects; anything else names the encoding ("CP932", "GBK", "UTF-8").
    // False for a name the system's converter does not know, or one that does not keep
    // ASCII as it is (no path could be read in it).
    bool Choose(std::string_view sName);
    bool Detecting() const { return m_detecting; }
    // Names are read one by one as they come (no detection, and no converter whose cost is
    // per call).
    bool ReadsAtOnce() const { return !m_detecting && m_kind != Kind::Converter; }

    // sNames: every such name of the archive, each ended by '\n'; sComment: the comment.
    // UTF-8 when all of it reads as UTF-8; else another encoding than CP437 only when the
    // detector names one that is not a guess between Western code pages. Whether that one
    // reads every byte is for the caller to see (Decode counts what it replaced), and
    // GiveUp takes CP437 back.
    void Detect(std::string_view sNames, std::string_view sComment);
    void GiveUp() { Use("CP437"); }

    // What is in use: "CP437" until another is chosen or detected.
    const std::string& Name() const { return m_name; }

    // Writes raw as UTF-8 to out, which has room for MaxOutput(raw.size()) bytes; bytes
    // the encoding does not define become U+FFFD (counted in *pReplaced). Returns the
    // bytes written.
    size_t Decode(std::string_view raw, char* out, size_t* pReplaced = nullptr);
    static constexpr size_t MaxOutput(size_t rawSize) { return 4 * rawSize + 4; }

private:
    enum class Kind { Cp437, Utf8, Converter };
    bool Use(std::string sName);

    std::string m_name = "CP437";
    Kind m_kind = Kind::Cp437;
    bool m_detecting = true;
    iconv_t m_converter = reinterpret_cast<iconv_t>(-1);
};

}  // namespace crvx
