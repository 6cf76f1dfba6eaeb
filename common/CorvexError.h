#pragma once
// The one raised-error type: a number, a source text and a description, as the program's
// components raise them and the main window shows them.
#include <QString>
#include <cstdint>
#include <exception>

class CorvexError : public std::exception
{
public:
    CorvexError(int32_t lNumber, QString sSource, QString sDescription);

    int32_t Number() const noexcept { return m_lNumber; }
    const QString& Source() const noexcept { return m_sSource; }
    const QString& Description() const noexcept { return m_sDescription; }

    const char* what() const noexcept override { return m_sWhat.constData(); }

private:
    int32_t m_lNumber;
    QString m_sSource;
    QString m_sDescription;
    QByteArray m_sWhat;
};

// The running executable's file name without its extension, e.g. "corvex".
QString ExecutableBaseName();

// ExecutableBaseName() + sComponent, e.g. ErrorSource(".cRegistry") -> "corvex.cRegistry".
QString ErrorSource(const QString& sComponent);
