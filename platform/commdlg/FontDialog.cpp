// The font dialog: QFontDialog set up from the logical font, with the size limits checked on
// OK and a text colour chooser beside the effects, as the record asks.
#include "platform/commdlg/CommDlgPrivate.h"
#include "platform/commdlg/PrinterDC.h"
#include "platform/commdlg/Text8.h"

#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <cmath>

namespace commdlg {

namespace {
struct NamedColor {
    const char* pszName;
    COLORREF rgb;
};
// The sixteen text colours of the effects box.
constexpr NamedColor kTextColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},  {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},   {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
};

double ScreenDpiY()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}

class FontDialog : public QFontDialog
{
public:
    FontDialog(QWidget* pParent, bool bLimit, INT nMin, INT nMax)
        : QFontDialog(pParent), m_bLimit(bLimit), m_nMin(nMin), m_nMax(nMax)
    {
    }

protected:
    void done(int iResult) override
    {
        if (iResult == QDialog::Accepted && m_bLimit) {
            const double dSize = currentFont().pointSizeF();
            if (dSize < m_nMin || dSize > m_nMax) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("Size must be between %1 and %2 points.").arg(m_nMin).arg(m_nMax));
                return;
            }
        }
        QFontDialog::done(iResult);
    }

private:
    bool m_bLimit;
    INT m_nMin;
    INT m_nMax;
};

QGroupBox* EffectsBox(QFontDialog& dlg)
{
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
        if (g->title().remove(QLatin1Char('&')) == QLatin1String("Effects"))
            return g;
    return nullptr;
}

QComboBox* AddColorChooser(QGroupBox* pEffects, COLORREF rgbInitial)
{
    auto* pCombo = new QComboBox(pEffects);
    pCombo->setObjectName(QStringLiteral("textColor"));
    for (const NamedColor& c : kTextColors)
        pCombo->addItem(QString::fromLatin1(c.pszName), QVariant::fromValue<uint>(c.rgb));
    int iCurrent = pCombo->findData(QVariant::fromValue<uint>(rgbInitial & 0xFFFFFF));
    if (iCurrent < 0) {
        pCombo->addItem(QStringLiteral("Custom"), QVariant::fromValue<uint>(rgbInitial));
        iCurrent = pCombo->count() - 1;
    }
    pCombo->setCurrentIndex(iCurrent);
    auto* pLabel = new QLabel(QStringLiteral("Co&lor:"), pEffects);
    pLabel->setBuddy(pCombo);
    if (QLayout* pLayout = pEffects->layout()) {
        pLayout->addWidget(pLabel);
        pLayout->addWidget(pCombo);
    }
    return pCombo;
}

QFont FontFromLogFont(const LOGFONTA& lf)
{
    QFont f;
    const QString sFace = FromText8(lf.lfFaceName, sizeof lf.lfFaceName);
    if (!sFace.isEmpty())
        f.setFamily(sFace);
    if (lf.lfHeight != 0)
        f.setPointSizeF(std::abs(lf.lfHeight) * 72.0 / ScreenDpiY());
    if (lf.lfWeight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

BOOL ShowFontDialog(CHOOSEFONTA& cf, DWORD& dwError)
{
    if (RefusesHookOrTemplate(cf.Flags, CF_ENABLEHOOK, CF_ENABLETEMPLATE, dwError))
        return 0;
    if (!cf.lpLogFont) {
        dwError = CDERR_INITIALIZATION;
        return 0;
    }
    // Printer fonts alone need the printer.
    if ((cf.Flags & CF_BOTH) == CF_PRINTERFONTS && !PrinterFromDC(cf.hDC)) {
        dwError = CFERR_NOFONTS;
        return 0;
    }
    const bool bLimit = cf.Flags & CF_LIMITSIZE;
    if (bLimit && cf.nSizeMax < cf.nSizeMin) {
        dwError = CFERR_MAXLESSTHANMIN;
        return 0;
    }

    LOGFONTA& lf = *cf.lpLogFont;
    FontDialog dlg(WidgetFromHandle(cf.hwndOwner), bLimit, cf.nSizeMin, cf.nSizeMax);
    dlg.setWindowTitle(QStringLiteral("Font"));
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (cf.Flags & CF_FIXEDPITCHONLY)
        options |= QFontDialog::MonospacedFonts;
    if (cf.Flags & CF_SCALABLEONLY)
        options |= QFontDialog::ScalableFonts;
    dlg.setOptions(options);
    if (cf.Flags & CF_INITTOLOGFONTSTRUCT)
        dlg.setCurrentFont(FontFromLogFont(lf));

    QComboBox* pColor = nullptr;
    if (QGroupBox* pEffects = EffectsBox(dlg)) {
        if (cf.Flags & CF_EFFECTS)
            pColor = AddColorChooser(pEffects, cf.rgbColors);
        else
            pEffects->hide();
    }

    if (dlg.exec() != QDialog::Accepted)
        return 0;

    const QFont f = dlg.selectedFont();
    const QByteArray sFace = ToText8(f.family()).left(sizeof lf.lfFaceName - 1);
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, sFace.constData(), static_cast<size_t>(sFace.size()));
    lf.lfHeight = -static_cast<LONG>(std::lround(f.pointSizeF() * ScreenDpiY() / 72.0));
    lf.lfWidth = 0;
    lf.lfWeight = f.weight();
    lf.lfItalic = f.italic() ? 1 : 0;
    if (cf.Flags & CF_EFFECTS) {
        lf.lfUnderline = f.underline() ? 1 : 0;
        lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
        if (pColor)
            cf.rgbColors = pColor->currentData().toUInt();
    }
    lf.lfPitchAndFamily = f.fixedPitch() ? 1 : 2; // fixed or variable pitch
    cf.iPointSize = static_cast<INT>(std::lround(f.pointSizeF() * 10.0));
    WORD nType = (lf.lfWeight >= 600 ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (f.italic() ? ITALIC_FONTTYPE : 0);
    nType |= (cf.Flags & CF_SCREENFONTS) ? SCREEN_FONTTYPE : PRINTER_FONTTYPE;
    cf.nFontType = nType;
    return 1;
}
} // namespace

} // namespace commdlg

extern "C" BOOL ChooseFontA(CHOOSEFONTA* lpcf)
{
    return commdlg::RunDialog(commdlg::ChooseFontAnswer(), lpcf, commdlg::ShowFontDialog);
}
