#include "app/frmPassword.h"

#include "app/AppResources.h"
#include "common/Twips.h"
#include "dialogs/DialogFonts.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>

namespace {

class StarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint eHint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override
    {
        if (eHint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(eHint, pOption, pWidget, pReturn);
    }
};

// Only the space character counts as a blank here; tabs and other white space stay.
QString TrimBlanks(const QString& s)
{
    qsizetype lStart = 0;
    qsizetype lEnd = s.size();
    while (lStart < lEnd && s.at(lStart) == QLatin1Char(' '))
        ++lStart;
    while (lEnd > lStart && s.at(lEnd - 1) == QLatin1Char(' '))
        --lEnd;
    return s.mid(lStart, lEnd - lStart);
}

} // namespace

frmPassword::frmPassword(QWidget* pOwner)
    : QDialog(pOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_pMaskStyle(std::make_unique<StarMaskStyle>())
{
    InitAppResources();
    setWindowTitle(tr("Enter Password"));
    setFont(dialogfonts::Tahoma());
    setFixedSize(TwipsToPixelsX(4410), TwipsToPixelsY(2505));

    imgIcon = new QLabel(this);
    imgIcon->setGeometry(TwipsRect(60, 60, 480, 480));
    const QPixmap picture(QStringLiteral(":/corvex/key32.png"));
    imgIcon->setPixmap(picture);
    setWindowIcon(QIcon(picture));

    lblPassword = new QLabel(tr("Password:"), this);
    lblPassword->setGeometry(TwipsRect(660, 60, 3615, 255));

    txtPassword = new QLineEdit(this);
    txtPassword->setGeometry(TwipsRect(660, 300, 3675, 315));
    txtPassword->setStyle(m_pMaskStyle.get());
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaxLength(kMaxPasswordLength);

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(TwipsRect(660, 660, 3675, 255));
    lblPrompt->setTextFormat(Qt::PlainText);

    lblInfo = new QLabel(tr("Note: the password will be applied to files you subsequently "
                             "extract from this archive, and will be automatically cleated "
                             "when the archive is closed."),
                         this);
    lblInfo->setGeometry(TwipsRect(660, 960, 3675, 795));
    lblInfo->setWordWrap(true);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    fraSep = new QFrame(this);
    fraSep->setGeometry(TwipsRect(-840, 1920, 5595, 120));
    fraSep->setFrameShape(QFrame::HLine);
    fraSep->setFrameShadow(QFrame::Sunken);

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setGeometry(TwipsRect(2160, 2100, 1095, 375));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setGeometry(TwipsRect(3300, 2100, 1095, 375));

    connect(cmdOK, &QPushButton::clicked, this, &frmPassword::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    txtPassword->setFocus();
}

frmPassword::~frmPassword()
{
    // The box uses the mask style, which goes with the members after this body.
    delete txtPassword;
}

void frmPassword::SetPrompt(const QString& sPrompt)
{
    // A long member name is cut in its middle, where it says least; the whole prompt is the
    // tooltip.
    lblPrompt->setText(lblPrompt->fontMetrics().elidedText(sPrompt, Qt::ElideMiddle, lblPrompt->width()));
    lblPrompt->setToolTip(sPrompt);
}

void frmPassword::cmdOK_Click()
{
    const QString sPassword = TrimBlanks(txtPassword->text());
    if (sPassword.isEmpty()) {
        QMessageBox::information(this, QString(), tr("Please enter a password."),
                                 QMessageBox::Ok);
        txtPassword->setFocus();
        return;
    }
    m_sPassword = sPassword;
    m_bCancelled = false;
    accept();
}
