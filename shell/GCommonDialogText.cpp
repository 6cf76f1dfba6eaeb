// Filter text, NUL-cut strings, byte arrays and the dialog error raiser of GCommonDialog.
#include "shell/GCommonDialogInternal.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace commondialog {

namespace {
constexpr int32_t kErrOverflow = 6;
constexpr qsizetype kMaxFilterLength = 32767; // the filter is walked with a 16-bit counter
constexpr uint32_t kObjectErrorBase = 0x80040000u;

QString StandardErrorText(int32_t lErr)
{
    switch (lErr) {
    case 5: return QCoreApplication::translate("RuntimeErrors", "Invalid procedure call or argument");
    case 6: return QCoreApplication::translate("RuntimeErrors", "Overflow");
    case 7: return QCoreApplication::translate("RuntimeErrors", "Out of memory");
    case 9: return QCoreApplication::translate("RuntimeErrors", "Subscript out of range");
    case 13: return QCoreApplication::translate("RuntimeErrors", "Type mismatch");
    case 380: return QCoreApplication::translate("RuntimeErrors", "Invalid property value");
    default: return QCoreApplication::translate("RuntimeErrors", "Application-defined or object-defined error");
    }
}
} // namespace

QString ConvertFilter(const QString& sFilter)
{
    if (sFilter.size() > kMaxFilterLength)
        throw CorvexError(kErrOverflow, ExecutableBaseName(), StandardErrorText(kErrOverflow));
    QString s;
    s.reserve(sFilter.size() + 2);
    for (const QChar c : sFilter)
        s.append(c == QLatin1Char('|') || c == QLatin1Char(':') ? QChar(0) : c);
    s.append(QChar(0));
    s.append(QChar(0));
    return s;
}

QString FilterPart(const QString& sFilter, int32_t lIndex)
{
    if (sFilter.isEmpty() || lIndex < 1)
        return QString();
    qsizetype lStart = 0;
    for (;;) {
        const qsizetype lFirst = sFilter.indexOf(QChar(0), lStart);
        if (lFirst < 0)
            return QString();
        const qsizetype lSecond = sFilter.indexOf(QChar(0), lFirst + 1);
        const qsizetype lEnd = lSecond < 0 ? sFilter.size() : lSecond;
        if (lIndex == 1)
            return sFilter.mid(lStart, lEnd - lStart);
        --lIndex;
        lStart = lEnd + 1;
    }
}

QString StrZ(const QString& s)
{
    const qsizetype n = s.indexOf(QChar(0));
    return n < 0 ? s : s.left(n);
}

void StringToBytes(QByteArray& abBytes, const QString& sText)
{
    if (abBytes.isEmpty()) {
        abBytes = ToAnsi(sText);
        return;
    }
    const qsizetype n = abBytes.size();
    QString sPadded = sText;
    if (sPadded.size() < n)
        sPadded.append(QString(n - sPadded.size(), QChar(0)));
    const QByteArray sAnsi = ToAnsi(sPadded);
    std::memcpy(abBytes.data(), sAnsi.constData(), static_cast<size_t>(std::min(n, sAnsi.size())));
}

QString BytesToString(const QByteArray& abBytes)
{
    return FromAnsi(abBytes);
}

void RaiseDlgError(int32_t lErr)
{
    if (lErr <= 1000)
        throw CorvexError(lErr, ErrorSource(QStringLiteral(".DlgError")), StandardErrorText(lErr));
    throw CorvexError(static_cast<int32_t>(static_cast<uint32_t>(lErr) | kObjectErrorBase),
                      ErrorSource(QStringLiteral(".CommonDialog")), QString());
}

} // namespace commondialog
