#include "CorvexError.h"

#include <QFileInfo>

CorvexError::CorvexError(int32_t lNumber, QString sSource, QString sDescription)
    : m_lNumber(lNumber), m_sSource(std::move(sSource)), m_sDescription(std::move(sDescription)),
      m_sWhat((m_sSource + QStringLiteral(" (") + QString::number(m_lNumber) + QStringLiteral("): ")
               + m_sDescription).toLocal8Bit())
{
}

QString ExecutableBaseName()
{
    // Read once: the link does not change while the process runs.
    static const QString sName = [] {
        const QFileInfo fi(QStringLiteral("/proc/self/exe"));
        QString s = fi.isSymLink() ? QFileInfo(fi.symLinkTarget()).fileName() : fi.fileName();
        const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            s.truncate(dot);
        return s;
    }();
    return sName;
}

QString ErrorSource(const QString& sComponent)
{
    return ExecutableBaseName() + sComponent;
}
