// Open and save dialogs: QFileDialog (Qt's own widgets, so that every platform looks and
// behaves the same) set up from the record, and the chosen names written back in the
// record's buffer forms.
#include "platform/commdlg/CommDlgPrivate.h"
#include "platform/commdlg/Text8.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace commdlg {

namespace {
struct NameFilters {
    QStringList asQt;    // "description (patterns)", shown without the patterns part
    QStringList asShown; // the descriptions, as the dialog names the selected one

    qsizetype IndexOf(const QString& sSelected) const
    {
        const qsizetype i = asQt.indexOf(sSelected);
        return i >= 0 ? i : asShown.indexOf(sSelected);
    }
};

// Pairs of description and pattern up to the empty description that ends the list.
NameFilters ReadFilters(LPCSTR pFilter)
{
    NameFilters f;
    if (!pFilter)
        return f;
    const char* p = pFilter;
    while (*p) {
        const QString sDescription = FromText8(p);
        p += std::strlen(p) + 1;
        if (!*p)
            break; // a description without a pattern ends the list
        QStringList asPatterns = FromText8(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        p += std::strlen(p) + 1;
        // "*.*" means every file, also one without an extension.
        for (QString& sPattern : asPatterns) {
            sPattern = sPattern.trimmed();
            if (sPattern == QLatin1String("*.*"))
                sPattern = QStringLiteral("*");
        }
        f.asQt.append(sDescription + QStringLiteral(" (") + asPatterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
        f.asShown.append(sDescription.trimmed());
    }
    return f;
}

// Writes sBytes and its terminators into the record's buffer; false when it does not fit, in
// which case the buffer's first two bytes tell the size needed.
bool WriteBuffer(LPSTR pBuffer, DWORD lMax, const QByteArray& sBytes, int iTerminators)
{
    const size_t lNeeded = static_cast<size_t>(sBytes.size()) + static_cast<size_t>(iTerminators);
    if (lNeeded > lMax) {
        if (pBuffer && lMax >= 2) {
            const WORD wNeeded = lNeeded > 0xFFFF ? 0xFFFF : static_cast<WORD>(lNeeded);
            std::memcpy(pBuffer, &wNeeded, sizeof wNeeded);
        }
        return false;
    }
    std::memcpy(pBuffer, sBytes.constData(), static_cast<size_t>(sBytes.size()));
    std::memset(pBuffer + sBytes.size(), 0, static_cast<size_t>(iTerminators));
    return true;
}

// An open dialog that finds a name typed without its extension in any letter case: with the
// default extension "ZIP", "twelve" opens twelve.zip on a file system that tells cases apart,
// as it would where the extension's case does not matter.
class OpenFileDialog : public QFileDialog
{
public:
    OpenFileDialog(QWidget* pOwner, const QString& sTitle) : QFileDialog(pOwner, sTitle)
    {
        setOption(QFileDialog::DontUseNativeDialog);
    }

    void accept() override
    {
        if (const QString sName = Resolved(); !sName.isEmpty())
            NameEdit()->setText(sName);
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* pEvent) override
    {
        QFileDialog::showEvent(pEvent);
        QLineEdit* pEdit = NameEdit();
        if (m_bWatching || !pEdit)
            return;
        m_bWatching = true;
        // After the dialog's own check of the name, which knows only the exact case.
        connect(pEdit, &QLineEdit::textChanged, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (QPushButton* pOpen = OpenButton(); pOpen && !Resolved().isEmpty())
                    pOpen->setEnabled(true);
            });
        });
    }

private:
    bool m_bWatching = false;

    QLineEdit* NameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    QPushButton* OpenButton() const
    {
        auto* pButtons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        return pButtons ? pButtons->button(QDialogButtonBox::Open) : nullptr;
    }

    // The typed text with the existing file's name in place of a name typed without an
    // extension whose default-extension form is missing; empty when there is nothing to mend.
    QString Resolved() const
    {
        const QLineEdit* pEdit = NameEdit();
        const QString sSuffix = defaultSuffix();
        if (!pEdit || sSuffix.isEmpty())
            return QString();
        const QString sTyped = pEdit->text().trimmed();
        if (sTyped.isEmpty() || sTyped.contains(QLatin1Char('"')))
            return QString();
        const QFileInfo oTyped(directory().absoluteFilePath(sTyped));
        if (oTyped.fileName().contains(QLatin1Char('.')) || oTyped.isDir())
            return QString();
        const QString sWanted = oTyped.fileName() + QLatin1Char('.') + sSuffix;
        const QDir oFolder = oTyped.absoluteDir();
        if (QFileInfo::exists(oFolder.filePath(sWanted)))
            return QString();
        const QStringList asNames = oFolder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& sName : asNames)
            if (sName.compare(sWanted, Qt::CaseInsensitive) == 0)
                return sTyped.left(sTyped.size() - oTyped.fileName().size()) + sName;
        return QString();
    }
};

BOOL ShowFileDialog(OPENFILENAMEA& ofn, DWORD& dwError, bool bSave)
{
    if (RefusesHookOrTemplate(ofn.Flags, OFN_ENABLEHOOK, OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE, dwError))
        return 0;
    if (!ofn.lpstrFile || ofn.nMaxFile == 0) {
        dwError = CDERR_INITIALIZATION;
        return 0;
    }

    const bool bMulti = !bSave && (ofn.Flags & OFN_ALLOWMULTISELECT);
    QString sTitle = FromText8(ofn.lpstrTitle);
    if (sTitle.isEmpty())
        sTitle = bSave ? QStringLiteral("Save As") : QStringLiteral("Open");

    std::unique_ptr<QFileDialog> pDialog = bSave ? std::make_unique<QFileDialog>(WidgetFromHandle(ofn.hwndOwner), sTitle)
                                                 : std::make_unique<OpenFileDialog>(WidgetFromHandle(ofn.hwndOwner), sTitle);
    QFileDialog& dlg = *pDialog;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (bMulti)
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else if (!bSave && (ofn.Flags & OFN_FILEMUSTEXIST))
        dlg.setFileMode(QFileDialog::ExistingFile);
    else
        dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(bSave && (ofn.Flags & OFN_OVERWRITEPROMPT)));

    const NameFilters filters = ReadFilters(ofn.lpstrFilter);
    if (!filters.asQt.isEmpty()) {
        dlg.setNameFilters(filters.asQt);
        const DWORD lIndex = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= static_cast<DWORD>(filters.asQt.size())
                                 ? ofn.nFilterIndex
                                 : 1;
        dlg.selectNameFilter(filters.asQt.at(static_cast<qsizetype>(lIndex) - 1));
    }

    const QString sDefExt = FromText8(ofn.lpstrDefExt);
    if (!sDefExt.isEmpty())
        dlg.setDefaultSuffix(sDefExt);
    const QString sInitialDir = FromText8(ofn.lpstrInitialDir);
    if (!sInitialDir.isEmpty() && QFileInfo(sInitialDir).isDir())
        dlg.setDirectory(sInitialDir);
    const QString sInitialFile = FromText8(ofn.lpstrFile, ofn.nMaxFile);
    if (!sInitialFile.isEmpty())
        dlg.selectFile(sInitialFile);

    QPointer<QCheckBox> pReadOnly;
    if (!(ofn.Flags & OFN_HIDEREADONLY)) {
        pReadOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &dlg);
        pReadOnly->setObjectName(QStringLiteral("readOnlyCheck"));
        pReadOnly->setChecked(ofn.Flags & OFN_READONLY);
        if (auto* pGrid = qobject_cast<QGridLayout*>(dlg.layout()))
            pGrid->addWidget(pReadOnly, pGrid->rowCount(), 0, 1, -1);
    }

    if (dlg.exec() != QDialog::Accepted)
        return 0;

    const QStringList asFiles = dlg.selectedFiles();
    if (asFiles.isEmpty())
        return 0;

    QByteArray sFile, sName;
    WORD nFileOffset = 0, nFileExtension = 0;
    int iTerminators = bMulti ? 2 : 1;
    if (asFiles.size() == 1) {
        const QString sPath = QDir::toNativeSeparators(asFiles.first());
        sFile = ToText8(sPath);
        sName = ToText8(QFileInfo(sPath).fileName());
        nFileOffset = static_cast<WORD>(sFile.size() - sName.size());
        const qsizetype lDot = sName.lastIndexOf('.');
        if (lDot < 0)
            nFileExtension = static_cast<WORD>(sFile.size()); // the terminator: no extension
        else if (lDot + 1 < sName.size())
            nFileExtension = static_cast<WORD>(nFileOffset + lDot + 1);
    } else {
        // Folder, then each name, each ended by a NUL, and one more NUL at the end.
        sFile = ToText8(QDir::toNativeSeparators(QFileInfo(asFiles.first()).absolutePath()));
        nFileOffset = static_cast<WORD>(sFile.size() + 1);
        for (const QString& s : asFiles) {
            sFile.append('\0');
            sFile.append(ToText8(QFileInfo(s).fileName()));
        }
    }
    if (!WriteBuffer(ofn.lpstrFile, ofn.nMaxFile, sFile, iTerminators)) {
        dwError = FNERR_BUFFERTOOSMALL;
        return 0;
    }
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0
        && !WriteBuffer(ofn.lpstrFileTitle, ofn.nMaxFileTitle, sName, 1)) {
        dwError = FNERR_BUFFERTOOSMALL;
        return 0;
    }
    ofn.nFileOffset = nFileOffset;
    ofn.nFileExtension = nFileExtension;

    const qsizetype lFilter = filters.IndexOf(dlg.selectedNameFilter());
    if (lFilter >= 0)
        ofn.nFilterIndex = static_cast<DWORD>(lFilter + 1);
    if (pReadOnly) {
        if (pReadOnly->isChecked())
            ofn.Flags |= OFN_READONLY;
        else
            ofn.Flags &= ~OFN_READONLY;
    }
    ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
    if (!sDefExt.isEmpty() && asFiles.size() == 1
        && QFileInfo(asFiles.first()).suffix().compare(sDefExt, Qt::CaseInsensitive) != 0)
        ofn.Flags |= OFN_EXTENSIONDIFFERENT;
    return 1;
}
} // namespace

} // namespace commdlg

extern "C" BOOL GetOpenFileNameA(OPENFILENAMEA* lpofn)
{
    return commdlg::RunDialog(commdlg::OpenFileNameAnswer(), lpofn,
                              [](OPENFILENAMEA& ofn, DWORD& dwError) { return commdlg::ShowFileDialog(ofn, dwError, false); });
}

extern "C" BOOL GetSaveFileNameA(OPENFILENAMEA* lpofn)
{
    return commdlg::RunDialog(commdlg::SaveFileNameAnswer(), lpofn,
                              [](OPENFILENAMEA& ofn, DWORD& dwError) { return commdlg::ShowFileDialog(ofn, dwError, true); });
}

extern "C" short GetFileTitleA(LPCSTR lpszFile, LPSTR lpszTitle, WORD cchSize)
{
    const QString sPath = commdlg::FromText8(lpszFile);
    const qsizetype lCut = std::max({sPath.lastIndexOf(QLatin1Char('/')), sPath.lastIndexOf(QLatin1Char('\\')),
                                     sPath.lastIndexOf(QLatin1Char(':'))});
    const QString sTitle = sPath.mid(lCut + 1);
    static const QString sInvalid = QStringLiteral("*?\"<>|");
    if (sTitle.isEmpty() || std::any_of(sTitle.begin(), sTitle.end(), [](QChar c) { return sInvalid.contains(c); }))
        return -1;
    const QByteArray sBytes = commdlg::ToText8(sTitle);
    const size_t lNeeded = static_cast<size_t>(sBytes.size()) + 1;
    if (!lpszTitle || lNeeded > cchSize)
        return static_cast<short>(std::min<size_t>(lNeeded, 0x7FFF));
    std::memcpy(lpszTitle, sBytes.constData(), lNeeded);
    return 0;
}
