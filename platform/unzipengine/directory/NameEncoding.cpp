#include "directory/NameEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "directory/DetectorLibrary.h"
#include "directory/MemberName.h"

namespace crvx {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The detector's answers that are taken, by the name the converter is opened with. Left
// out on purpose: its Western single-byte guesses (ISO-8859-1, WINDOWS-1252, ...), which
// it gives for CP437 names with accents as well.
struct Detected {
    const char* detector;
    const char* used;
};
constexpr Detected kTaken[] = {
    {"SHIFT_JIS", "CP932"},       {"EUC-JP", "EUC-JP"},           {"GB18030", "GB18030"},
    {"BIG5", "CP950"},            {"EUC-KR", "CP949"},            {"EUC-TW", "EUC-TW"},
    {"IBM866", "CP866"},          {"IBM855", "CP855"},            {"WINDOWS-1251", "CP1251"},
    {"KOI8-R", "KOI8-R"},         {"ISO-8859-5", "ISO-8859-5"},   {"MAC-CYRILLIC", "MAC-CYRILLIC"},
    {"ISO-8859-7", "ISO-8859-7"}, {"WINDOWS-1253", "CP1253"},     {"ISO-8859-8", "ISO-8859-8"},
    {"WINDOWS-1255", "CP1255"},   {"TIS-620", "TIS-620"},
};

// The detector reads this much of the names, in this many pieces.
constexpr size_t kDetectorSample = 8u << 10;
constexpr size_t kDetectorPieces = 8;

std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool IsCp437(const std::string& name)
{
    return name == "CP437" || name == "IBM437" || name == "437";
}

bool IsUtf8(const std::string& name) { return name == "UTF-8" || name == "UTF8"; }

}  // namespace

NameEncoding::~NameEncoding()
{
    if (m_converter != kNoConverter)
        iconv_close(m_converter);
}

bool NameEncoding::Use(std::string sName)
{
    if (m_converter != kNoConverter) {
        iconv_close(m_converter);
        m_converter = kNoConverter;
    }
    if (IsCp437(sName)) {
        m_kind = Kind::Cp437;
        m_name = "CP437";
        return true;
    }
    if (IsUtf8(sName)) {
        m_kind = Kind::Utf8;
        m_name = "UTF-8";
        return true;
    }
    m_converter = iconv_open("UTF-8", sName.c_str());
    if (m_converter == kNoConverter) {
        Use("CP437");
        return false;
    }
    m_kind = Kind::Converter;
    m_name = std::move(sName);
    // Paths are read by their ASCII separators and dots: an encoding that turns ASCII
    // into something else (UTF-16, EBCDIC) cannot hold names.
    static constexpr std::string_view kProbe = "a/b-c_d.e \\x~09AZ";
    char out[MaxOutput(kProbe.size())];
    size_t replaced = 0;
    if (Decode(kProbe, out, &replaced) != kProbe.size() || replaced != 0 ||
        std::memcmp(out, kProbe.data(), kProbe.size()) != 0) {
        Use("CP437");
        return false;
    }
    return true;
}

bool NameEncoding::Choose(std::string_view sName)
{
    m_detecting = sName.empty();
    return Use(m_detecting ? std::string("CP437") : Upper(sName));
}

void NameEncoding::Detect(std::string_view sNames, std::string_view sComment)
{
    if (!m_detecting || (sNames.empty() && sComment.empty()))
        return;
    // Names that all read as UTF-8 are UTF-8: legacy bytes almost never happen to form
    // its sequences throughout (and the first that does not ends the look early).
    if (IsValidUtf8(sNames) && IsValidUtf8(sComment)) {
        Use("UTF-8");
        return;
    }
    // Without the detector the names stay in CP437, as with a guess it does not make.
    const DetectorFunctions* lib = LoadDetector();
    if (!lib)
        return;
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(lib->create(),
                                                                                          lib->destroy);
    if (!detector)
        return;
    // Pieces from all over the names, and the start of the comment: the answer settles
    // long before the detector has read megabytes.
    std::string sample;
    if (sNames.size() <= kDetectorSample) {
        sample = sNames;
    } else {
        const size_t step = sNames.size() / kDetectorPieces;
        for (size_t i = 0; i < kDetectorPieces; ++i)
            sample.append(sNames.substr(i * step, kDetectorSample / kDetectorPieces)).push_back('\n');
    }
    sample.append(sComment.substr(0, kDetectorSample / 4));
    if (lib->handleData(detector.get(), sample.data(), sample.size()) != 0)
        return;
    lib->dataEnd(detector.get());
    const char* found = lib->charset(detector.get());
    const std::string name = Upper(found ? found : "");
    const auto taken = std::find_if(std::begin(kTaken), std::end(kTaken),
                                    [&](const Detected& d) { return name == d.detector; });
    if (taken != std::end(kTaken))
        Use(taken->used);
}

size_t NameEncoding::Decode(std::string_view raw, char* out, size_t* pReplaced)
{
    switch (m_kind) {
    case Kind::Cp437:
        return CopyCp437AsUtf8(raw, out);
    case Kind::Utf8: {
        if (pReplaced && !IsValidUtf8(raw))
            ++*pReplaced;  // only whether, not how many
        return CopyValidUtf8(raw, out);
    }
    case Kind::Converter:
        break;
    }
    iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = raw.size();
    char* o = out;
    size_t outLeft = MaxOutput(raw.size());
    while (inLeft > 0) {
        if (iconv(m_converter, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || outLeft < 3)
            break;  // only an encoding that writes several characters per byte; cut short
        // A byte it does not define, or a sequence cut off at the end.
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        std::memcpy(o, kReplacement, 3);
        if (pReplaced)
            ++*pReplaced;
        o += 3;
        outLeft -= 3;
        ++in;
        --inLeft;
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    }
    // Stateful encodings end in their initial state.
    iconv(m_converter, nullptr, nullptr, &o, &outLeft);
    return static_cast<size_t>(o - out);
}

}  // namespace crvx
