/*
 * Prints the results of a run to standard output, either as lines for a reader or as one JSON
 * document. Both writers take the same calls: Listed or Member for the members of an archive,
 * ArchiveEnded once it is finished, and RunEnded last. LineWriter gathers text and moves the
 * progress line aside before writing, while JsonWriter keeps track of which brackets and commas
 * are due. Everything goes out through ReportWriter's Write and Flush, which remember the first
 * failure instead of stopping the run.
 */
#include "cli/ScriptReport.h"

#include "cli/ProgressLine.h"
#include "common/VisibleText.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>

namespace {

// The texts of this file, for the translation.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(Script)
};

// The outcome is the index into the count arrays, and the loops below hand each index to
// OutcomeName. A new outcome needs this raised and a name there, or it is missing from the totals.
constexpr int kOutcomes = 5;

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

// Fixed words for programs that read the JSON, so they are not translated. The numbers are those
// of ExitStatus, and any unlisted status from 128 up counts as an interruption.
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

// Called for encrypted members only, which is why EncryptionNone does not read as "none" here.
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

// Eight hexadecimal digits with leading zeros, so 0x1a2b becomes "00001a2b" and the column keeps
// its width.
QString Crc(uint32_t lCRC)
{
    return QStringLiteral("%1").arg(lCRC, 8, 16, QLatin1Char('0'));
}

// ---- lines ---------------------------------------------------------------------------

class LineWriter final : public ReportWriter
{
public:
    LineWriter(ScriptRequest::Mode eMode, ProgressLine& tProgress) : m_eMode(eMode), m_tProgress(tProgress) {}

    void Listed(const ArchiveReport&, const ListedMember& m) override
    {
        // The column heads come with the first member, so an archive that lists nothing prints
        // none. Positive widths align right, negative ones left, and the member rows below use the
        // same widths to stay in line.
        if (!m_bHeader) {
            m_bHeader = true;
            Lines(QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                      .arg(Texts::tr("Size"), 14)
                      .arg(Texts::tr("Packed"), 14)
                      .arg(Texts::tr("Modified"), -16)
                      .arg(Texts::tr("Method"), -10)
                      .arg(Texts::tr("CRC-32"), -8)
                      .arg(Texts::tr("Encryption"), -10)
                      .arg(Texts::tr("Name")));
        }
        QString sName = TerminalText(m.sName);
        if (m.bLink)
            sName += QStringLiteral(" -> ") + TerminalText(m.sLinkTarget);
        // Written in blocks: a line at a time would cost a write each.
        m_sPending += QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                          .arg(m.lSize, 14)
                          .arg(m.lPacked, 14)
                          .arg(m.dModified.isValid() ? m.dModified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(), -16)
                          .arg(TerminalText(m.sMethod), -10)
                          .arg(Crc(m.lCRC), -8)
                          .arg(m.bEncrypted ? QString::fromLatin1(EncryptionName(m.eEncryption)) : QStringLiteral("-"), -10)
                          .arg(sName);
        // The empty text adds nothing and only pushes out what has gathered. A smaller rest waits
        // for the next call of Lines, at the latest the one in ArchiveEnded.
        if (m_sPending.size() > 64 * 1024)
            Lines(QString());
    }

    void Member(const ArchiveReport& r, const MemberResult& m) override
    {
        // Only members that need attention get a line; the successes show up as a number in the
        // closing line.
        if (m.eOutcome == MemberDone)
            return;
        const QString sArchive = TerminalText(r.sArchive);
        if (m.eOutcome == MemberKept) {
            Lines(Texts::tr("%1: %2: kept the existing file\n").arg(sArchive, TerminalText(m.sName)));
            return;
        }
        // Without a reason from the engine the outcome's own word stands in, as in "a.zip: b.txt:
        // declined".
        const QString sReason = m.sReason.isEmpty() ? QString::fromLatin1(OutcomeName(m.eOutcome)) : TerminalText(m.sReason);
        Lines(QStringLiteral("%1: %2: %3\n").arg(sArchive, TerminalText(m.sName), sReason));
    }

    // Member drops the successes anyway, so nothing is lost when a caller leaves them out.
    bool WantsEveryMember() const override { return false; }

    void ArchiveEnded(const ArchiveReport& r) override
    {
        // The next archive gets its own column heads.
        m_bHeader = false;
        Lines(Closing(r));
        Flush();
    }

    void RunEnded(int) override { Flush(); }

private:
    // The text, after what is pending, with the progress line out of the way.
    void Lines(const QString& sText)
    {
        m_sPending += sText;
        // The pause lasts until the function returns, so the flush happens while the progress line
        // is away. Text still in the buffer after that would come out in the middle of a redrawn
        // line.
        ProgressLine::Pause pause(m_tProgress);
        Write(m_sPending.toLocal8Bit());
        Flush();
        m_sPending.clear();
    }

    // The archive's own failure: the first line with what happened, each further line alone.
    static QString ReasonLines(const QString& sArchive, const QString& sWhat, const QString& sReason)
    {
        // With "cannot open" and a reason of two lines, "x" and "y", this gives "a.zip: cannot
        // open: x" and "a.zip: y". An empty reason gives no lines at all, so callers need not test
        // for one.
        const QStringList vLines = sReason.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString s;
        for (qsizetype i = 0; i < vLines.size(); ++i)
            s += i == 0 && !sWhat.isEmpty() ? QStringLiteral("%1: %2: %3\n").arg(sArchive, sWhat, TerminalText(vLines[i]))
                                            : QStringLiteral("%1: %2\n").arg(sArchive, TerminalText(vLines[i]));
        return s;
    }

    QString Closing(const ArchiveReport& r) const
    {
        const QString sArchive = TerminalText(r.sArchive);
        // A total failure means that no member was reported and no listing was made. Once either
        // exists, the counts below are worth showing and the reason is added to them.
        if (r.iStatus != 0 && !r.sReason.isEmpty() && r.lMembers == 0 && !r.bListed) {
            // The archive failed as a whole.
            const QString sWhat = r.iStatus == 3      ? Texts::tr("cannot open")
                                  : r.iStatus >= 128 ? Texts::tr("stopped")
                                                     : Texts::tr("failed");
            return ReasonLines(sArchive, sWhat, r.sReason);
        }
        // The totals come first here and the reason after them; for a test or an extraction the
        // reason comes first.
        if (m_eMode == ScriptRequest::Mode::List)
            return Texts::tr("%1: %2 members, %3 bytes, %4 bytes packed\n")
                       .arg(sArchive)
                       .arg(r.lListed)
                       .arg(r.lListedSize)
                       .arg(r.lListedPacked) +
                   (r.iStatus != 0 ? ReasonLines(sArchive, {}, r.sReason) : QString());

        const int64_t lFailed = r.aOutcomes[MemberFailed];
        const int64_t lDeclined = r.aOutcomes[MemberDeclined];
        const int64_t lKept = r.aOutcomes[MemberKept];
        const int64_t lDone = r.aOutcomes[MemberDone];
        QString sClosing;
        if (r.iStatus >= 128)
            sClosing = Texts::tr("stopped: ");
        // Failed members do count as tested: of 10 members with 2 declined, 1 stopped and 3
        // failed, the line says 7 tested, 3 with errors.
        if (m_eMode == ScriptRequest::Mode::Test) {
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
        // The summary is the last line of the archive, below any reasons.
        return ReasonLines(sArchive, {}, r.sReason) + sArchive + QStringLiteral(": ") + sClosing + QLatin1Char('\n');
    }

    ScriptRequest::Mode m_eMode;
    ProgressLine& m_tProgress;
    bool m_bHeader = false;
    // Rows not yet written; Lines puts them before its own text, so the order of the calls is
    // kept.
    QString m_sPending;
};

// ---- JSON ----------------------------------------------------------------------------

// One document, written as it grows: {"mode", "archives": [{"archive", "members": [...],
// then the archive's status, reason and totals}], then the run's status and totals}. Each
// value goes through QJsonDocument, which escapes what a name may hold.
class JsonWriter final : public ReportWriter
{
public:
    // The document is opened on construction, so RunEnded has to follow even when no archive was
    // handled, or the output is not valid JSON.
    explicit JsonWriter(ScriptRequest::Mode eMode) : m_eMode(eMode)
    {
        Write("{\n\"mode\": " + Value(ModeName(eMode)) + ",\n\"archives\": [");
    }

    void Listed(const ArchiveReport& r, const ListedMember& m) override
    {
        QJsonObject j{{QStringLiteral("name"), m.sName},
                      {QStringLiteral("size"), static_cast<qint64>(m.lSize)},
                      {QStringLiteral("packed"), static_cast<qint64>(m.lPacked)},
                      {QStringLiteral("method"), m.sMethod},
                      {QStringLiteral("crc32"), Crc(m.lCRC)},
                      {QStringLiteral("encrypted"), m.bEncrypted}};
        // Keys without a value are left out rather than written empty, so a reader has to allow
        // for their absence.
        if (m.dModified.isValid())
            j[QStringLiteral("modified")] = m.dModified.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // An encrypted member whose method the engine did not name has "encrypted": true and no
        // "encryption" key.
        if (m.bEncrypted && m.eEncryption != EncryptionNone)
            j[QStringLiteral("encryption")] = QString::fromLatin1(EncryptionName(m.eEncryption));
        if (m.bLink)
            j[QStringLiteral("linkTarget")] = m.sLinkTarget;
        AddMember(r, j);
    }

    void Member(const ArchiveReport& r, const MemberResult& m) override
    {
        QJsonObject j{{QStringLiteral("name"), m.sName}, {QStringLiteral("outcome"), QString::fromLatin1(OutcomeName(m.eOutcome))}};
        if (!m.sReason.isEmpty())
            j[QStringLiteral("reason")] = m.sReason;
        AddMember(r, j);
    }

    // Each member belongs in the array, the successful ones included.
    bool WantsEveryMember() const override { return true; }

    void ArchiveEnded(const ArchiveReport& r) override
    {
        // An archive that failed before its first member has not been opened in the document yet;
        // this gives it its name and an empty member array.
        Begin(r);
        QJsonObject o{{QStringLiteral("status"), r.iStatus}, {QStringLiteral("outcome"), QString::fromLatin1(StatusName(r.iStatus))}};
        if (!r.sFolder.isEmpty())
            o[QStringLiteral("folder")] = r.sFolder;
        if (!r.sReason.isEmpty())
            o[QStringLiteral("reason")] = r.sReason;
        if (!r.sNameEncoding.isEmpty())
            o[QStringLiteral("nameEncoding")] = r.sNameEncoding;
        QJsonObject totals;
        // A listing has sizes but no outcomes, so its totals have other keys than those of a test
        // or an extraction.
        if (m_eMode == ScriptRequest::Mode::List) {
            totals = {{QStringLiteral("members"), static_cast<qint64>(r.lListed)},
                      {QStringLiteral("size"), static_cast<qint64>(r.lListedSize)},
                      {QStringLiteral("packed"), static_cast<qint64>(r.lListedPacked)}};
            m_lMembers += r.lListed;
        } else {
            totals = {{QStringLiteral("members"), static_cast<qint64>(r.lMembers)},
                      {QStringLiteral("folders"), static_cast<qint64>(r.lFolders)}};
            for (int i = 0; i < kOutcomes; ++i) {
                totals[QString::fromLatin1(OutcomeName(i))] = static_cast<qint64>(r.aOutcomes[i]);
                // Summed over the archives for the totals that RunEnded writes.
                m_aOutcomes[i] += r.aOutcomes[i];
            }
            m_lMembers += r.lMembers;
        }
        o[QStringLiteral("totals")] = totals;
        // Closes the member array and the object that Begin opened. The status comes after the
        // members because it is known only now.
        Write("\n  ],\n  " + Fields(o) + "\n}");
        // The next report may lie at the same address; if this were kept, Begin would take that
        // archive for the open one and skip its opening.
        m_pOpen = nullptr;
        // Raised only after the archive is closed: Begin reads it to decide whether a comma must
        // come first.
        ++m_lArchives;
        Flush();
    }

    void RunEnded(int iStatus) override
    {
        QJsonObject totals{{QStringLiteral("archives"), m_lArchives}, {QStringLiteral("members"), m_lMembers}};
        if (m_eMode != ScriptRequest::Mode::List)
            for (int i = 0; i < kOutcomes; ++i)
                totals[QString::fromLatin1(OutcomeName(i))] = m_aOutcomes[i];
        const QJsonObject o{{QStringLiteral("status"), iStatus},
                            {QStringLiteral("outcome"), QString::fromLatin1(StatusName(iStatus))},
                            {QStringLiteral("totals"), totals}};
        // This ends the "archives" array from the constructor. Without any archive the line break
        // is left out and the array reads [].
        Write(QByteArray(m_lArchives > 0 ? "\n" : "") + "],\n" + Fields(o) + "\n}\n");
        Flush();
    }

private:
    // A JSON value as text: a string or number escaped as the document would.
    static QByteArray Value(const QJsonValue& v)
    {
        // The value is wrapped in an array because a document holds an array or object at its top;
        // cutting off the first and last byte turns ["a"] into "a" with its quotes.
        QByteArray b = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return b.mid(1, b.size() - 2);
    }
    // An object's members without its braces.
    static QByteArray Fields(const QJsonObject& o)
    {
        // {"status":0} becomes "status":0, ready to go into an object that is already open. The
        // object needs at least one key, or the comma written before it would have nothing after
        // it; both callers set the status.
        QByteArray b = QJsonDocument(o).toJson(QJsonDocument::Compact);
        return b.mid(1, b.size() - 2);
    }

    void Begin(const ArchiveReport& r)
    {
        // An archive is known by the address of its report, so the calls for one archive must all
        // pass the same object, not a copy.
        if (m_pOpen == &r)
            return;
        Write(QByteArray(m_lArchives > 0 ? "," : "") + "\n{\n  \"archive\": " + Value(r.sArchive) + ",\n  \"members\": [");
        m_pOpen = &r;
        m_bFirstMember = true;
    }

    void AddMember(const ArchiveReport& r, const QJsonObject& j)
    {
        Begin(r);
        // The comma goes before each member but the first, since it is not known here whether
        // another will follow.
        Write(QByteArray(m_bFirstMember ? "\n    " : ",\n    ") + QJsonDocument(j).toJson(QJsonDocument::Compact));
        m_bFirstMember = false;
    }

    ScriptRequest::Mode m_eMode;
    const ArchiveReport* m_pOpen = nullptr;
    bool m_bFirstMember = true;
    qint64 m_lArchives = 0;
    qint64 m_lMembers = 0;
    qint64 m_aOutcomes[kOutcomes] = {};
};

} // namespace

// Later failures do not replace the first, which is the one that explains the rest. EIO stands in
// when errno is zero, so a failure can never be stored as "no error".
void ReportWriter::Write(const QByteArray& bytes)
{
    const size_t lSize = static_cast<size_t>(bytes.size());
    if (lSize > 0 && std::fwrite(bytes.constData(), 1, lSize, stdout) != lSize && m_iError == 0)
        m_iError = errno != 0 ? errno : EIO;
}

void ReportWriter::Flush()
{
    // A short write may show only when the buffer is emptied, and ferror stays set after an
    // earlier failure, so both are looked at.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && m_iError == 0)
        m_iError = errno != 0 ? errno : EIO;
}

std::unique_ptr<ReportWriter> MakeLineWriter(ScriptRequest::Mode eMode, ProgressLine& tProgress)
{
    // The writer keeps a reference to tProgress, which therefore has to outlive it.
    return std::make_unique<LineWriter>(eMode, tProgress);
}

std::unique_ptr<ReportWriter> MakeJsonWriter(ScriptRequest::Mode eMode)
{
    // No progress line is passed in: this writer does not pause one around its output.
    return std::make_unique<JsonWriter>(eMode);
}
