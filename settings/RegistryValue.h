#pragma once
// The tagged value that cRegistry reads and writes: empty, 16-bit integer, 32-bit integer,
// text or byte array. The conversions are the ones the settings code relies on: an integer
// stays itself, a decimal text becomes its number, empty becomes 0 or the empty text.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>

class RegistryValue
{
public:
    enum class Kind { Empty, Integer16, Integer32, Text, Bytes };

    RegistryValue() = default;
    RegistryValue(int16_t iValue) : m_v(iValue) {}
    RegistryValue(int32_t lValue) : m_v(lValue) {}
    RegistryValue(const QString& sValue) : m_v(sValue) {}
    RegistryValue(const char* sValue) : m_v(QString::fromUtf8(sValue)) {}
    RegistryValue(const QByteArray& abValue) : m_v(abValue) {}

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool IsEmpty() const { return kind() == Kind::Empty; }
    bool IsInteger() const { return kind() == Kind::Integer16 || kind() == Kind::Integer32; }
    bool IsBytes() const { return kind() == Kind::Bytes; }

    // An integer unchanged, a decimal text rounded to its number, empty 0. Anything else
    // raises 13 "Type mismatch"; a number beyond 32 bits raises 6 "Overflow".
    int32_t ToInt32() const;
    // A text unchanged, an integer as its decimal digits, empty as the empty text, a byte array
    // as its bytes read as 8-bit text.
    QString ToText() const;
    // The bytes of a byte array; empty for every other kind.
    QByteArray Bytes() const;

    bool operator==(const RegistryValue& o) const = default;

private:
    std::variant<std::monostate, int16_t, int32_t, QString, QByteArray> m_v;
};
