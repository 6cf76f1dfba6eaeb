/*
 * Fills a dialog once, in its constructor, from a set of archive facts that is read there and not
 * kept, so a later change to the facts does not reach an open window. Each fact becomes a caption
 * and value pair in one form layout, and the comment goes into a read-only box below it. The form
 * is also the only store of the values: looking one up reads the labels back.
 */
#include "app/frmProperties.h"

#include "common/VisibleText.h"
#include "dialogs/DialogFonts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

frmProperties::frmProperties(const ArchiveProperties& t, QWidget* pOwner) : QDialog(pOwner)
{
    setWindowTitle(tr("Properties"));
    setFont(dialogfonts::Tahoma());
    auto* pLayout = new QVBoxLayout(this);
    // Must exist before the first AddRow, which appends to it.
    m_pForm = new QFormLayout;
    pLayout->addLayout(m_pForm);
    const QLocale locale;
    const auto bytes = [&](int64_t l) {
        const QString sBytes = tr("%1 bytes").arg(locale.toString(static_cast<qlonglong>(l)));
        // In an English locale 1023 gives "1,023 bytes" and 1536 gives "1.5 KiB (1,536 bytes)".
        return l < 1024 ? sBytes : locale.formattedDataSize(l, 1) + QStringLiteral(" (") + sBytes + QLatin1Char(')');
    };
    AddRow(tr("Path:"), VisibleText(t.sPath));
    AddRow(tr("Size on disk:"), bytes(t.lSizeOnDisk));
    AddRow(tr("Members:"), tr("%1 files, %2 folders, %3 links")
                               .arg(locale.toString(static_cast<qlonglong>(t.lFiles)),
                                    locale.toString(static_cast<qlonglong>(t.lFolders)),
                                    locale.toString(static_cast<qlonglong>(t.lLinks))));
    AddRow(tr("Unpacked:"), bytes(t.lUnpacked));
    AddRow(tr("Packed:"), bytes(t.lPacked));
    AddRow(tr("Ratio:"), tr("%1% saved").arg(t.RatioPercent()));
    AddRow(tr("Methods:"), VisibleText(t.vMethods.join(QStringLiteral(", "))));
    AddRow(tr("Encryption:"), t.vEncryptions.isEmpty() ? tr("None") : t.vEncryptions.join(QStringLiteral(", ")));
    AddRow(tr("ZIP64:"), t.bZip64 ? tr("Yes") : tr("No"));
    AddRow(tr("Data ahead:"), t.lBytesAhead == 0 ? tr("None") : bytes(static_cast<int64_t>(t.lBytesAhead)));
    if (!t.sNameEncoding.isEmpty())
        AddRow(tr("Name encoding:"), VisibleText(t.sNameEncoding));

    auto* pCaption = new QLabel(tr("Comment:"), this);
    pLayout->addWidget(pCaption);
    txtComment = new QPlainTextEdit(this);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    txtComment->setReadOnly(true);
    txtComment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // An empty comment bypasses CommentText and leaves the box empty, the state in which Qt draws
    // the placeholder.
    txtComment->setPlainText(t.sComment.isEmpty() ? QString() : CommentText(t.sComment));
    txtComment->setPlaceholderText(tr("This archive has no comment."));
    pLayout->addWidget(txtComment, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so it raises rejected and not accepted.
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    resize(520, 440);
}

void frmProperties::AddRow(const QString& sCaption, const QString& sValue)
{
    auto* pValue = new QLabel(sValue, this);
    // A QLabel left on its default would guess the format and could render a name such as
    // "<b>x</b>" as markup.
    pValue->setTextFormat(Qt::PlainText);
    pValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pValue->setWordWrap(true);
    m_pForm->addRow(sCaption, pValue);
}

QString frmProperties::Value(const QString& sCaption) const
{
    // Relies on both cells of a row being filled, as AddRow does: itemAt returns null for an empty
    // cell.
    for (int r = 0; r < m_pForm->rowCount(); ++r) {
        auto* pLabel = qobject_cast<QLabel*>(m_pForm->itemAt(r, QFormLayout::LabelRole)->widget());
        auto* pValue = qobject_cast<QLabel*>(m_pForm->itemAt(r, QFormLayout::FieldRole)->widget());
        // The match is on the displayed, translated caption, colon included.
        if (pLabel && pValue && pLabel->text() == sCaption)
            return pValue->text();
    }
    return QString();
}

// "\r\n" stands first in the pattern so that a pair counts as one break: "a\r\nb\rc" becomes
// "a\nb\nc", with no blank line between.
QString frmProperties::CommentText(const QString& sComment)
{
    // Comments come from DOS as often as from Unix: any line break is one.
    QStringList vLines = sComment.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString& s : vLines)
        s = VisibleText(s);
    return vLines.join(QLatin1Char('\n'));
}
