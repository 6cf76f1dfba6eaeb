#pragma once
// The text helpers behind GCommonDialog, open to its tests.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace commondialog {

// "a|b:c" -> "a\0b\0c\0\0"; raises 6 "Overflow" beyond 32,767 characters.
QString ConvertFilter(const QString& sFilter);

// The lIndex-th (1-based) pair of a converted filter as description, NUL, pattern; "" when
// there is none.
QString FilterPart(const QString& sFilter, int32_t lIndex);

// The characters before the first NUL; all of s when it holds none.
QString StrZ(const QString& s);

// An empty array becomes the 8-bit form of sText; otherwise sText, padded with NULs to the
// array's length, fills the array's bytes in place.
void StringToBytes(QByteArray& abBytes, const QString& sText);
QString BytesToString(const QByteArray& abBytes);

// Raises lErr as a dialog error: up to 1000 with source ".DlgError", above as an object
// error (lErr | 0x80040000) with source ".CommonDialog".
[[noreturn]] void RaiseDlgError(int32_t lErr);

} // namespace commondialog
