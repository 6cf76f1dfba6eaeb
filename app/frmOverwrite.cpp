#include "app/frmOverwrite.h"

#include "common/Twips.h"
#include "dialogs/DialogFonts.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

frmOverwrite::frmOverwrite(QWidget* pOwner)
    : QDialog(pOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("File Exists"));
    setFont(dialogfonts::Tahoma());
    setFixedSize(TwipsToPixelsX(4695), TwipsToPixelsY(1755));
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    setWindowIcon(icon);

    imgIcon = new QLabel(this);
    imgIcon->setGeometry(TwipsRect(120, 120, 480, 480));
    imgIcon->setPixmap(icon.pixmap(imgIcon->size()));

    lblCaption = new QLabel(QStringLiteral("x"), this);
    lblCaption->setGeometry(TwipsRect(660, 240, 3915, 795));
    lblCaption->setWordWrap(true);
    // The caption holds a member's name: shown as it is, never read as markup.
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdYes = new QPushButton(tr("&Yes"), this);
    cmdYes->setGeometry(TwipsRect(1260, 1140, 1095, 315));
    cmdNo = new QPushButton(tr("&No"), this);
    cmdNo->setGeometry(TwipsRect(2400, 1140, 1095, 315));
    cmdNo->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setGeometry(TwipsRect(3540, 1140, 1095, 315));

    chkAllFiles = new QCheckBox(tr("&Apply to All Files"), this);
    chkAllFiles->setGeometry(TwipsRect(1260, 1500, 4695, 255));

    connect(cmdYes, &QPushButton::clicked, this, [this] { Answer(IDYES); });
    connect(cmdNo, &QPushButton::clicked, this, [this] { Answer(IDNO); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_bApplyToAll = true;
        reject();
    });
}

void frmOverwrite::Answer(int32_t lResponse)
{
    m_lResponse = lResponse;
    m_bApplyToAll = chkAllFiles->isChecked();
    accept();
}

void frmOverwrite::showEvent(QShowEvent* pEvent)
{
    if (!m_bLoaded) {
        m_bLoaded = true;
        m_lResponse = IDCANCEL;
        lblCaption->setText(m_sTheCaption);
        cmdNo->setFocus();
    }
    QDialog::showEvent(pEvent);
}

void frmOverwrite::keyPressEvent(QKeyEvent* pEvent)
{
    // Esc is the Cancel button; the close box alone leaves both answers untouched.
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}
