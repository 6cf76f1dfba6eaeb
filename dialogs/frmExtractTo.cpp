#include "dialogs/frmExtractTo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "common/Twips.h"
#include "dialogs/DialogFonts.h"
#include "dialogs/NewFolder.h"
#include "dialogs/WindowFit.h"
#include "platform/folderbrowse/tarnFolderBrowse.h"
#include "settings/cMRU.h"

namespace {
// Message and input boxes carry no title of their own: the application's title stands there.
QString ApplicationTitle()
{
    return QGuiApplication::applicationName();
}

template <class T> T* Place(QWidget* pParent, const char* pName, int iLeft, int iTop, int iWidth, int iHeight)
{
    T* pControl = new T(pParent);
    pControl->setObjectName(QString::fromLatin1(pName));
    pControl->setGeometry(TwipsRect(iLeft, iTop, iWidth, iHeight));
    return pControl;
}

// A control with a caption: labels, buttons and check boxes.
template <class T>
T* PlaceCaptioned(QWidget* pParent, const char* pName, const char* pCaption, int iLeft, int iTop, int iWidth, int iHeight)
{
    T* pControl = Place<T>(pParent, pName, iLeft, iTop, iWidth, iHeight);
    pControl->setText(QCoreApplication::translate("frmExtractTo", pCaption));
    return pControl;
}
} // namespace

frmExtractTo::frmExtractTo(QWidget* pOwner)
    : QDialog(pOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_pOwner(pOwner)
{
    setObjectName(QStringLiteral("frmExtractTo"));
    setWindowTitle(tr("Extract To Folder..."));
    setWindowIcon(QIcon(QStringLiteral(":/dialogs/frmExtractTo.png")));
    setFont(dialogfonts::Tahoma());
    setFixedSize(TwipsToPixelsX(7245), TwipsToPixelsY(3930));
    setSizeGripEnabled(false);
    CreateControls();
    FitWindow(this);
}

frmExtractTo::~frmExtractTo()
{
    // A dialog released while its browse still runs must not leave the component waiting.
    Form_QueryUnload();
}

void frmExtractTo::CreateControls()
{
    lblExtractTo = PlaceCaptioned<QLabel>(this, "lblExtractTo", QT_TRANSLATE_NOOP("frmExtractTo", "Extract To:"), 120, 60, 2415, 195);

    cboExtractTo = Place<QComboBox>(this, "cboExtractTo", 60, 300, 2115, 315);
    cboExtractTo->setEditable(true);
    cboExtractTo->setInsertPolicy(QComboBox::NoInsert);
    cboExtractTo->setEditText(QStringLiteral("Combo1"));

    cmdPick = Place<QPushButton>(this, "cmdPick", 2220, 300, 315, 315);
    if (dialogfonts::EnsureFamily(QStringLiteral("Marlett"))) {
        QFont oMarlett(QStringLiteral("Marlett"));
        oMarlett.setPointSizeF(9);
        cmdPick->setFont(oMarlett);
        cmdPick->setText(QStringLiteral("4")); // Marlett's right-pointing arrow
    } else {
        cmdPick->setText(QString(QChar(0x25BA))); // BLACK RIGHT-POINTING POINTER
    }
    connect(cmdPick, &QPushButton::clicked, this, &frmExtractTo::cmdPick_Click);

    chkUseFolderNames = PlaceCaptioned<QCheckBox>(this, "chkUseFolderNames", QT_TRANSLATE_NOOP("frmExtractTo", "&Use Folder Names"), 60, 780, 2475, 255);
    connect(chkUseFolderNames, &QCheckBox::toggled, this, &frmExtractTo::chkUseFolderNames_Click);

    chkOverwritePrompt = PlaceCaptioned<QCheckBox>(this, "chkOverwritePrompt", QT_TRANSLATE_NOOP("frmExtractTo", "&Overwrite Prompt"), 60, 1020, 2475, 255);
    connect(chkOverwritePrompt, &QCheckBox::toggled, this, &frmExtractTo::chkOverwritePrompt_Click);

    Label1 = PlaceCaptioned<QLabel>(this, "Label1", "Label1", 60, 3180, 2535, 675);
    Label1->setFont(dialogfonts::MsSansSerif());
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setLineWidth(1);
    Label1->setAutoFillBackground(true);
    QPalette oBlack = Label1->palette();
    oBlack.setColor(QPalette::Window, Qt::black);
    oBlack.setColor(QPalette::WindowText, oBlack.color(QPalette::ButtonText));
    Label1->setPalette(oBlack);

    imgTARN = Place<QLabel>(this, "imgTARN", 75, 3255, 2490, 495);
    imgTARN->setPixmap(QPixmap(QStringLiteral(":/dialogs/imgTARN.png")));
    imgTARN->setScaledContents(true);
    imgTARN->raise();

    lblFolder = PlaceCaptioned<QLabel>(this, "lblFolder", QT_TRANSLATE_NOOP("frmExtractTo", "Folder/Dirs"), 2640, 60, 2895, 195);

    picCapture = Place<QFrame>(this, "picCapture", 2640, 300, 3255, 3555);
    picCapture->setFont(dialogfonts::MsSansSerif());
    picCapture->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    cmdExtract = PlaceCaptioned<QPushButton>(this, "cmdExtract", QT_TRANSLATE_NOOP("frmExtractTo", "&Extract To"), 6000, 60, 1215, 375);
    connect(cmdExtract, &QPushButton::clicked, this, &frmExtractTo::cmdExtract_Click);

    cmdCancel = PlaceCaptioned<QPushButton>(this, "cmdCancel", QT_TRANSLATE_NOOP("frmExtractTo", "Cancel"), 6000, 480, 1215, 375);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExtractTo::cmdCancel_Click);

    cmdNewFolder = PlaceCaptioned<QPushButton>(this, "cmdNewFolder", QT_TRANSLATE_NOOP("frmExtractTo", "&New Folder..."), 6000, 3480, 1215, 375);
    connect(cmdNewFolder, &QPushButton::clicked, this, &frmExtractTo::cmdNewFolder_Click);

    // Nothing in the box is no folder: Extract To and the pick button (Enter) wait for one.
    connect(cboExtractTo, &QComboBox::editTextChanged, this, [this](const QString& sText) {
        const bool bFolder = !sText.trimmed().isEmpty();
        cmdExtract->setEnabled(bFolder);
        cmdPick->setEnabled(bFolder);
    });
    connect(cboExtractTo, &QComboBox::activated, this, &frmExtractTo::cboExtractTo_Click);
}

void frmExtractTo::LoadMRU(const cMRU& cTheMRU)
{
    const int32_t lCount = cTheMRU.Count();
    m_sMRU.clear();
    if (lCount <= 0)
        return;
    m_sMRU.reserve(lCount);
    for (int32_t i = 1; i <= lCount; ++i)
        m_sMRU.append(cTheMRU.Item(i));
}

void frmExtractTo::Form_Load()
{
    cboExtractTo->addItems(m_sMRU);
    // The box shows where the files will go: until the tree reports its first folder that is
    // nowhere, not the design text.
    cboExtractTo->setCurrentIndex(-1);
    cboExtractTo->setEditText(QString());
    chkOverwritePrompt->setChecked(m_bOverwritePrompt);
    chkUseFolderNames->setChecked(m_bUseFolderNames);
}

WId frmExtractTo::CapturehWnd()
{
    if (!m_bLoaded) {
        m_bLoaded = true;
        Form_Load();
    }
    show();
    // The owner was disabled before the browse started, and Qt passes that on to its child
    // windows: the dialog has to be enabled on its own.
    setEnabled(true);
    raise();
    activateWindow();
    picCapture->setFrameStyle(QFrame::NoFrame);
    // The component reports the starting folder and takes the focus for its tree after this;
    // once its browse runs, the focus goes to the box with its text selected, ready to type.
    QTimer::singleShot(0, this, [this] {
        cboExtractTo->setFocus(Qt::OtherFocusReason);
        if (QLineEdit* pEdit = cboExtractTo->lineEdit())
            pEdit->selectAll();
    });
    return picCapture->winId();
}

void frmExtractTo::SelectionChanged(const QString& sPath)
{
    cboExtractTo->setEditText(sPath);
    if (QLineEdit* pEdit = cboExtractTo->lineEdit()) {
        pEdit->deselect();
        pEdit->setCursorPosition(static_cast<int>(sPath.size()));
    }
    m_sSelectedFolder = sPath;
}

void frmExtractTo::SetCaptureBrowseForFolder(tarnFolderBrowse* oBrowse)
{
    m_cFolderBrowse = oBrowse;
}

void frmExtractTo::Unload()
{
    CloseDialog();
}

void frmExtractTo::reject()
{
    cmdCancel_Click();
}

void frmExtractTo::cmdExtract_Click()
{
    // What the box shows is where the files go: a folder typed or chosen from the list but
    // not yet picked is handed to the tree first, as the pick button does. A folder that does
    // not exist yet is taken as typed; the extraction makes it.
    const QString sTyped = TypedFolder();
    if (sTyped != m_sSelectedFolder) {
        if (m_cFolderBrowse && QFileInfo(sTyped).isDir())
            m_cFolderBrowse->FolderBrowser().SetSelectedPath(sTyped);
        m_sSelectedFolder = sTyped;
    }
    m_bCancelled = false;
    CloseDialog();
}

QString frmExtractTo::AbsoluteFolder(const QString& sPath) const
{
    if (sPath.isEmpty() || QDir::isAbsolutePath(sPath))
        return sPath.isEmpty() ? sPath : QDir::cleanPath(sPath);
    // Relative to the folder selected in the tree, never to the program's working folder.
    const QString sBase = m_sSelectedFolder.isEmpty() ? QDir::homePath() : m_sSelectedFolder;
    return QDir::cleanPath(QDir(sBase).absoluteFilePath(sPath));
}

QString frmExtractTo::TypedFolder() const
{
    return AbsoluteFolder(cboExtractTo->currentText().trimmed());
}

void frmExtractTo::cmdCancel_Click()
{
    CloseDialog();
}

void frmExtractTo::RestoreOwner()
{
    if (!m_pOwner)
        return;
    m_pOwner->setEnabled(true);
    m_pOwner->activateWindow();
    m_pOwner->setFocus();
}

void frmExtractTo::CloseDialog()
{
    RestoreOwner();
    close();
}

void frmExtractTo::closeEvent(QCloseEvent* pEvent)
{
    // Unloading is never refused. The close box comes here without CloseDialog, so the
    // owner is restored here as well.
    Form_QueryUnload();
    RestoreOwner();
    pEvent->accept();
}

void frmExtractTo::Form_QueryUnload()
{
    if (tarnFolderBrowse* pBrowse = m_cFolderBrowse) {
        m_cFolderBrowse = nullptr;
        pBrowse->EndCapture();
    }
}

void frmExtractTo::chkUseFolderNames_Click()
{
    m_bUseFolderNames = chkUseFolderNames->isChecked();
}

void frmExtractTo::chkOverwritePrompt_Click()
{
    m_bOverwritePrompt = chkOverwritePrompt->isChecked();
}

void frmExtractTo::cmdPick_Click()
{
    // The own SelectedFolder follows only when the tree reports the new selection.
    const QString sTyped = TypedFolder();
    if (!QFileInfo(sTyped).isDir()) {
        QMessageBox oBox(QMessageBox::Warning, ApplicationTitle(),
                         tr("The folder %1 does not exist.").arg(sTyped.isEmpty() ? cboExtractTo->currentText() : sTyped),
                         QMessageBox::Ok, this);
        oBox.exec();
        return;
    }
    if (m_cFolderBrowse)
        m_cFolderBrowse->FolderBrowser().SetSelectedPath(sTyped);
}

void frmExtractTo::cboExtractTo_Click(int nIndex)
{
    // A recent folder chosen from the list moves the tree there, so the dialog shows one
    // target, and New Folder works in it. One that is gone stays in the box only: Extract
    // To makes it.
    const QString sFolder = AbsoluteFolder(cboExtractTo->itemText(nIndex).trimmed());
    if (m_cFolderBrowse && QFileInfo(sFolder).isDir())
        m_cFolderBrowse->FolderBrowser().SetSelectedPath(sFolder);
}

void frmExtractTo::cmdNewFolder_Click()
{
    const QString sAnswer = QInputDialog::getText(this, ApplicationTitle(), tr("Please enter the folder name."),
                                                  QLineEdit::Normal, m_sSelectedFolder);
    if (sAnswer.isEmpty())
        return;
    try {
        // A plain name is made inside the selected folder.
        const QString sFolder = AbsoluteFolder(sAnswer);
        QString sError;
        if (!CreateFolder(sFolder, sError)) {
            QMessageBox oBox(QMessageBox::Warning, ApplicationTitle(), tr("An error occurred: ") + sError,
                             QMessageBox::Ok, this);
            oBox.exec();
        } else if (m_cFolderBrowse) {
            m_cFolderBrowse->FolderCreated(sFolder);
        }
    } catch (...) {
        // From the folder's creation on, nothing may break the dialog.
    }
}
