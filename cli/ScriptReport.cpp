#include "cli/ScriptReport.h"

#include "cli/ScriptText.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The texts of this file, for the translation.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(Script)
};

const char* OutcomeName(int32_t eOutcome)
{
    switch (eOutcome) {
    case MemberDone: return "done";
    case MemberKept: return "kept";
    case MemberDeclined: return "declined";
    case MemberFailed: return "failed";
    case MemberStopped: return "stopped";
    default: return "unknown";
    }
}

const char* StatusName(int iStatus)
{
    switch (iStatus) {
    case 0: return "ok";
    case 1: return "warnings";
    case 2: return "damaged";
    case 3: return "cannot-open";
    case 4: return "password";
    case 8: return "write-failed";
    default: return iStatus >= 128 ? "interrupted" : "failed";
    }
}

const char* EncryptionName(int32_t eEncryption)
{
    switch (eEncryption) {
    case EncryptionNone: return "encrypted"; // the engine did not say how
    case EncryptionZipCrypto: return "ZipCrypto";
    case EncryptionAes128: return "AES-128";
    case EncryptionAes192: return "AES-192";
    case EncryptionAes256: return "AES-256";
    default: return "other";
    }
}

QString ModeName(ScriptRequest::Mode eMode)
{
    switch (eMode) {
    case ScriptRequest::Mode::Test: return QStringLiteral("test");
    case ScriptRequest::Mode::List: return QStringLiteral("list");
    case ScriptRequest::Mode::ExtractTo: return QStringLiteral("extract-to");
    case ScriptRequest::Mode::ExtractHere: return QStringLiteral("extract-here");
    case ScriptRequest::Mode::None: break;
    }
    return {};
}

QString ListingLines(const ArchiveReport& r)
{
    QString s;
    const QString sHeader = QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                                .arg(Texts::tr("Size"), 14)
                                .arg(Texts::tr("Packed"), 14)
                                .arg(Texts::tr("Modified"), -16)
                                .arg(Texts::tr("Method"), -10)
                                .arg(Texts::tr("CRC-32"), -8)
                                .arg(Texts::tr("Encryption"), -10)
                                .arg(Texts::tr("Name"));
    s += sHeader;
    int64_t lSize = 0;
    int64_t lPacked = 0;
    for (const ListedMember& m : r.vListed) {
        lSize += m.lSize;
        lPacked += m.lPacked;
        QString sName = TerminalText(m.sName);
        if (m.bLink)
            sName += QStringLiteral(" -> ") + TerminalText(m.sLinkTarget);
        s += QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                 .arg(m.lSize, 14)
                 .arg(m.lPacked, 14)
                 .arg(m.dModified.isValid() ? m.dModified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(), -16)
                 .arg(TerminalText(m.sMethod), -10)
                 .arg(QStringLiteral("%1").arg(m.lCRC, 8, 16, QLatin1Char('0')), -8)
                 .arg(m.bEncrypted ? QString::fromLatin1(EncryptionName(m.eEncryption)) : QStringLiteral("-"), -10)
                 .arg(sName);
    }
    s += Texts::tr("%1: %2 members, %3 bytes, %4 bytes packed\n")
             .arg(TerminalText(r.sArchive))
             .arg(static_cast<qint64>(r.vListed.size()))
             .arg(lSize)
             .arg(lPacked);
    return s;
}

} // namespace

// The archive's own failure: the first line with what happened, each further line alone.
static QString ReasonLines(const QString& sArchive, const QString& sWhat, const QString& sReason)
{
    const QStringList vLines = sReason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString s;
    for (qsizetype i = 0; i < vLines.size(); ++i)
        s += (i == 0 && !sWhat.isEmpty() ? QStringLiteral("%1: %2: %3\n").arg(sArchive, sWhat, TerminalText(vLines[i]))
                                         : QStringLiteral("%1: %2\n").arg(sArchive, TerminalText(vLines[i])));
    return s;
}

QString ReportLines(ScriptRequest::Mode eMode, const ArchiveReport& r)
{
    const QString sArchive = TerminalText(r.sArchive);
    if (r.iStatus != 0 && !r.sReason.isEmpty() && r.lMembers == 0 && !r.bListed) {
        // The archive failed as a whole.
        const QString sWhat = r.iStatus == 3      ? Texts::tr("cannot open")
                              : r.iStatus >= 128 ? Texts::tr("stopped")
                                                 : Texts::tr("failed");
        return ReasonLines(sArchive, sWhat, r.sReason);
    }
    if (eMode == ScriptRequest::Mode::List)
        return ListingLines(r) + (r.iStatus != 0 ? ReasonLines(sArchive, {}, r.sReason) : QString());

    QString s;
    for (const MemberResult& m : r.vMembers) {
        if (m.eOutcome == MemberDone)
            continue;
        if (m.eOutcome == MemberKept) {
            s += Texts::tr("%1: %2: kept the existing file\n").arg(sArchive, TerminalText(m.sName));
            continue;
        }
        const QString sReason = m.sReason.isEmpty() ? QString::fromLatin1(OutcomeName(m.eOutcome)) : TerminalText(m.sReason);
        s += QStringLiteral("%1: %2: %3\n").arg(sArchive, TerminalText(m.sName), sReason);
    }
    s += ReasonLines(sArchive, {}, r.sReason);

    const int64_t lFailed = r.aOutcomes[MemberFailed];
    const int64_t lDeclined = r.aOutcomes[MemberDeclined];
    const int64_t lKept = r.aOutcomes[MemberKept];
    const int64_t lDone = r.aOutcomes[MemberDone];
    QString sClosing;
    if (r.iStatus >= 128)
        sClosing = Texts::tr("stopped: ");
    if (eMode == ScriptRequest::Mode::Test) {
        // Declined and stopped members were not tested.
        const int64_t lTested = r.lMembers - lDeclined - r.aOutcomes[MemberStopped];
        sClosing += (lTested == 1 ? Texts::tr("%1 member tested") : Texts::tr("%1 members tested")).arg(lTested);
        if (lFailed == 0)
            sClosing += Texts::tr(", no errors");
        if (lFailed > 0)
            sClosing += Texts::tr(", %1 with errors").arg(lFailed);
    } else {
        sClosing += (lDone == 1 ? Texts::tr("%1 member extracted to %2") : Texts::tr("%1 members extracted to %2"))
                        .arg(lDone)
                        .arg(TerminalText(r.sFolder));
        if (lKept > 0)
            sClosing += Texts::tr(", %1 existing files kept").arg(lKept);
        if (lFailed > 0)
            sClosing += Texts::tr(", %1 failed").arg(lFailed);
    }
    if (lDeclined > 0)
        sClosing += Texts::tr(", %1 skipped without a password").arg(lDeclined);
    return s + sArchive + QStringLiteral(": ") + sClosing + QLatin1Char('\n');
}

QByteArray ReportJson(ScriptRequest::Mode eMode, const std::vector<ArchiveReport>& vReports, int iStatus)
{
    QJsonArray vArchives;
    qint64 aTotals[5] = {};
    qint64 lMembers = 0;
    for (const ArchiveReport& r : vReports) {
        QJsonObject o;
        o[QStringLiteral("archive")] = r.sArchive;
        if (!r.sFolder.isEmpty())
            o[QStringLiteral("folder")] = r.sFolder;
        o[QStringLiteral("status")] = r.iStatus;
        o[QStringLiteral("outcome")] = QString::fromLatin1(StatusName(r.iStatus));
        if (!r.sReason.isEmpty())
            o[QStringLiteral("reason")] = r.sReason;
        if (!r.sNameEncoding.isEmpty())
            o[QStringLiteral("nameEncoding")] = r.sNameEncoding;
        QJsonArray vMembers;
        if (eMode == ScriptRequest::Mode::List) {
            qint64 lSize = 0;
            qint64 lPacked = 0;
            for (const ListedMember& m : r.vListed) {
                QJsonObject j;
                j[QStringLiteral("name")] = m.sName;
                j[QStringLiteral("size")] = static_cast<qint64>(m.lSize);
                j[QStringLiteral("packed")] = static_cast<qint64>(m.lPacked);
                if (m.dModified.isValid())
                    j[QStringLiteral("modified")] = m.dModified.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                j[QStringLiteral("method")] = m.sMethod;
                j[QStringLiteral("crc32")] = QStringLiteral("%1").arg(m.lCRC, 8, 16, QLatin1Char('0'));
                j[QStringLiteral("encrypted")] = m.bEncrypted;
                if (m.bEncrypted && m.eEncryption != EncryptionNone)
                    j[QStringLiteral("encryption")] = QString::fromLatin1(EncryptionName(m.eEncryption));
                if (m.bLink)
                    j[QStringLiteral("linkTarget")] = m.sLinkTarget;
                vMembers.append(j);
                lSize += m.lSize;
                lPacked += m.lPacked;
            }
            o[QStringLiteral("totals")] = QJsonObject{{QStringLiteral("members"), static_cast<qint64>(r.vListed.size())},
                                                      {QStringLiteral("size"), lSize},
                                                      {QStringLiteral("packed"), lPacked}};
            lMembers += static_cast<qint64>(r.vListed.size());
        } else {
            for (const MemberResult& m : r.vMembers) {
                QJsonObject j;
                j[QStringLiteral("name")] = m.sName;
                j[QStringLiteral("outcome")] = QString::fromLatin1(OutcomeName(m.eOutcome));
                if (!m.sReason.isEmpty())
                    j[QStringLiteral("reason")] = m.sReason;
                vMembers.append(j);
            }
            QJsonObject totals{{QStringLiteral("members"), static_cast<qint64>(r.lMembers)},
                               {QStringLiteral("folders"), static_cast<qint64>(r.lFolders)}};
            for (int i = 0; i < 5; ++i) {
                totals[QString::fromLatin1(OutcomeName(i))] = static_cast<qint64>(r.aOutcomes[i]);
                aTotals[i] += r.aOutcomes[i];
            }
            o[QStringLiteral("totals")] = totals;
            lMembers += r.lMembers;
        }
        o[QStringLiteral("members")] = vMembers;
        vArchives.append(o);
    }
    QJsonObject totals{{QStringLiteral("archives"), static_cast<qint64>(vReports.size())},
                       {QStringLiteral("members"), lMembers}};
    if (eMode != ScriptRequest::Mode::List)
        for (int i = 0; i < 5; ++i)
            totals[QString::fromLatin1(OutcomeName(i))] = aTotals[i];
    const QJsonObject doc{{QStringLiteral("mode"), ModeName(eMode)},
                          {QStringLiteral("status"), iStatus},
                          {QStringLiteral("outcome"), QString::fromLatin1(StatusName(iStatus))},
                          {QStringLiteral("archives"), vArchives},
                          {QStringLiteral("totals"), totals}};
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}
