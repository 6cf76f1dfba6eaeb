#include "settings/RegistryValue.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void RaiseConversion(int32_t lNumber, const char* sDescription)
{
    // Conversion failures are the language's own errors, so they carry the program's name only.
    throw CorvexError(lNumber, ExecutableBaseName(), QString::fromLatin1(sDescription));
}

int32_t TextToInt32(const QString& sText)
{
    static const QRegularExpression reNumber(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!reNumber.match(sText).hasMatch())
        RaiseConversion(13, "Type mismatch");
    bool bOk = false;
    const double d = sText.trimmed().toDouble(&bOk);
    if (!bOk)
        RaiseConversion(13, "Type mismatch");
    // Halves round to the even neighbour, as the language's integer conversion does.
    const double r = std::nearbyint(d);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        RaiseConversion(6, "Overflow");
    return static_cast<int32_t>(r);
}

} // namespace

int32_t RegistryValue::ToInt32() const
{
    switch (kind()) {
    case Kind::Empty:
        return 0;
    case Kind::Integer16:
        return std::get<int16_t>(m_v);
    case Kind::Integer32:
        return std::get<int32_t>(m_v);
    case Kind::Text:
        return TextToInt32(std::get<QString>(m_v));
    case Kind::Bytes:
        break;
    }
    RaiseConversion(13, "Type mismatch");
}

QString RegistryValue::ToText() const
{
    switch (kind()) {
    case Kind::Empty:
        return QString();
    case Kind::Integer16:
        return QString::number(std::get<int16_t>(m_v));
    case Kind::Integer32:
        return QString::number(std::get<int32_t>(m_v));
    case Kind::Text:
        return std::get<QString>(m_v);
    case Kind::Bytes:
        break;
    }
    return FromAnsi(std::get<QByteArray>(m_v));
}

QByteArray RegistryValue::Bytes() const
{
    return IsBytes() ? std::get<QByteArray>(m_v) : QByteArray();
}
