// The print and page-setup dialogs: QPrintDialog and QPageSetupDialog over a QPrinter made
// from the record's device names and mode, with the choices written back into the record.
#include "platform/commdlg/CommDlgPrivate.h"
#include "platform/commdlg/PrinterDC.h"

#include <QAbstractButton>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

namespace commdlg {

namespace {

std::unique_ptr<QPrinter> PrinterFor(HGLOBAL hDevNames, HGLOBAL hDevMode)
{
    auto pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString sDevice = DeviceNameFromHandle(hDevNames);
    if (!sDevice.isEmpty() && QPrinterInfo::availablePrinterNames().contains(sDevice))
        pPrinter->setPrinterName(sDevice);
    DEVMODEA dm{};
    if (ReadDevModeHandle(hDevMode, dm))
        ApplyDevMode(*pPrinter, dm);
    return pPrinter;
}

// The record's handles are replaced by new ones holding the printer's settings.
void ReplaceHandles(HGLOBAL& hDevMode, HGLOBAL& hDevNames, const DEVMODEA& dm, const QPrinter& printer)
{
    if (hDevMode)
        GlobalFree(hDevMode);
    if (hDevNames)
        GlobalFree(hDevNames);
    hDevMode = NewDevModeHandle(dm);
    hDevNames = NewDevNamesHandle(printer);
}

QMarginsF AtLeast(const QMarginsF& m, const QMarginsF& minimum)
{
    return QMarginsF(std::max(m.left(), minimum.left()), std::max(m.top(), minimum.top()),
                     std::max(m.right(), minimum.right()), std::max(m.bottom(), minimum.bottom()));
}

void EnableChildren(QWidget& dlg, std::initializer_list<const char*> names, bool bEnable)
{
    for (const char* pszName : names)
        if (QWidget* w = dlg.findChild<QWidget*>(QString::fromLatin1(pszName)))
            w->setEnabled(bEnable);
}

BOOL ShowPrintDialog(PRINTDLGA& pd, DWORD& dwError)
{
    if (RefusesHookOrTemplate(pd.Flags, PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK,
                              PD_ENABLEPRINTTEMPLATE | PD_ENABLESETUPTEMPLATE, dwError))
        return 0;
    if ((pd.Flags & PD_RETURNDEFAULT) && (pd.hDevMode || pd.hDevNames)) {
        dwError = PDERR_RETDEFFAILURE;
        return 0;
    }
    const bool bPageNums = pd.Flags & PD_PAGENUMS;
    if (bPageNums && (pd.nMinPage > pd.nMaxPage || pd.nFromPage < pd.nMinPage || pd.nToPage > pd.nMaxPage
                      || pd.nFromPage > pd.nToPage)) {
        dwError = PDERR_INITFAILURE;
        return 0;
    }

    std::unique_ptr<QPrinter> pPrinter = PrinterFor(pd.hDevNames, pd.hDevMode);
    const bool bDevModeCopies = pd.Flags & PD_USEDEVMODECOPIESANDCOLLATE;
    if (!bDevModeCopies) {
        pPrinter->setCopyCount(pd.nCopies ? pd.nCopies : 1);
        pPrinter->setCollateCopies(pd.Flags & PD_COLLATE);
    }
    if (pd.Flags & PD_PRINTTOFILE)
        pPrinter->setOutputFormat(QPrinter::PdfFormat);

    if (!(pd.Flags & PD_RETURNDEFAULT)) {
        if (pd.Flags & PD_PRINTSETUP) {
            QPageSetupDialog dlg(pPrinter.get(), WidgetFromHandle(pd.hwndOwner));
            dlg.setWindowTitle(QStringLiteral("Print Setup"));
            if (dlg.exec() != QDialog::Accepted)
                return 0;
        } else {
            QPrintDialog dlg(pPrinter.get(), WidgetFromHandle(pd.hwndOwner));
            dlg.setWindowTitle(QStringLiteral("Print"));
            QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies
                                                               | QAbstractPrintDialog::PrintShowPageSize;
            if (!(pd.Flags & (PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE)))
                options |= QAbstractPrintDialog::PrintToFile;
            if (!(pd.Flags & PD_NOPAGENUMS))
                options |= QAbstractPrintDialog::PrintPageRange;
            if (!(pd.Flags & PD_NOSELECTION))
                options |= QAbstractPrintDialog::PrintSelection;
            dlg.setOptions(options);
            if (pd.nMinPage <= pd.nMaxPage)
                dlg.setMinMax(pd.nMinPage, pd.nMaxPage);
            if (pd.nFromPage >= pd.nMinPage && pd.nFromPage <= pd.nToPage && pd.nToPage <= pd.nMaxPage)
                pPrinter->setFromTo(pd.nFromPage, pd.nToPage);
            dlg.setPrintRange(bPageNums ? QAbstractPrintDialog::PageRange
                              : (pd.Flags & PD_SELECTION) ? QAbstractPrintDialog::Selection
                                                          : QAbstractPrintDialog::AllPages);
            if (dlg.exec() != QDialog::Accepted)
                return 0;
        }
    }

    pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_CURRENTPAGE | PD_PRINTTOFILE | PD_COLLATE);
    switch (pPrinter->printRange()) {
    case QPrinter::PageRange:
        pd.Flags |= PD_PAGENUMS;
        pd.nFromPage = static_cast<WORD>(pPrinter->fromPage());
        pd.nToPage = static_cast<WORD>(pPrinter->toPage());
        break;
    case QPrinter::Selection:
        pd.Flags |= PD_SELECTION;
        break;
    default:
        break;
    }
    if (pPrinter->outputFormat() == QPrinter::PdfFormat || !pPrinter->outputFileName().isEmpty())
        pd.Flags |= PD_PRINTTOFILE;

    DEVMODEA dm = DevModeFromPrinter(*pPrinter);
    if (bDevModeCopies) {
        pd.nCopies = 1;
    } else {
        // Copies and collation travel in the record; the device mode prints one of each.
        pd.nCopies = static_cast<WORD>(pPrinter->copyCount());
        if (pPrinter->collateCopies())
            pd.Flags |= PD_COLLATE;
        dm.dmCopies = 1;
        dm.dmCollate = DMCOLLATE_FALSE;
    }
    ReplaceHandles(pd.hDevMode, pd.hDevNames, dm, *pPrinter);
    if (pd.Flags & (PD_RETURNDC | PD_RETURNIC))
        pd.hDC = NewPrinterDC(std::move(pPrinter));
    return 1;
}

BOOL ShowPageSetupDialog(PAGESETUPDLGA& psd, DWORD& dwError)
{
    if (RefusesHookOrTemplate(psd.Flags, PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGEPAINTHOOK,
                              PSD_ENABLEPAGESETUPTEMPLATE, dwError))
        return 0;
    if ((psd.Flags & PSD_INTHOUSANDTHSOFINCHES) && (psd.Flags & PSD_INHUNDREDTHSOFMILLIMETERS)) {
        dwError = CDERR_INITIALIZATION;
        return 0;
    }
    if (!(psd.Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
        psd.Flags |= QLocale().measurementSystem() == QLocale::MetricSystem ? PSD_INHUNDREDTHSOFMILLIMETERS
                                                                            : PSD_INTHOUSANDTHSOFINCHES;
    const bool bInches = psd.Flags & PSD_INTHOUSANDTHSOFINCHES;
    const QPageLayout::Unit eUnit = bInches ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double dFactor = bInches ? 1000.0 : 100.0;
    const auto toMargins = [dFactor](const RECT& r) {
        return QMarginsF(r.left / dFactor, r.top / dFactor, r.right / dFactor, r.bottom / dFactor);
    };
    const auto toRecord = [dFactor](double d) { return static_cast<LONG>(std::lround(d * dFactor)); };

    std::unique_ptr<QPrinter> pPrinter = PrinterFor(psd.hDevNames, psd.hDevMode);
    QPageLayout layout = pPrinter->pageLayout();
    layout.setUnits(eUnit);
    if (psd.Flags & PSD_MINMARGINS)
        layout.setMinimumMargins(toMargins(psd.rtMinMargin));
    // A layout refuses margins below its minimum as a whole; raise only the sides that are.
    if (psd.Flags & PSD_MARGINS)
        layout.setMargins(AtLeast(toMargins(psd.rtMargin), layout.minimumMargins()));
    pPrinter->setPageLayout(layout);

    if (!(psd.Flags & PSD_RETURNDEFAULT)) {
        QPageSetupDialog dlg(pPrinter.get(), WidgetFromHandle(psd.hwndOwner));
        dlg.setWindowTitle(QStringLiteral("Page Setup"));
        const bool bMargins = !(psd.Flags & PSD_DISABLEMARGINS);
        EnableChildren(dlg, {"topMargin", "leftMargin", "rightMargin", "bottomMargin"}, bMargins);
        EnableChildren(dlg, {"portrait", "landscape", "reverseLandscape", "reversePortrait"},
                       !(psd.Flags & PSD_DISABLEORIENTATION));
        EnableChildren(dlg, {"pageSizeCombo", "pageWidth", "pageHeight", "paperSource"},
                       !(psd.Flags & PSD_DISABLEPAPER));
        if (dlg.exec() != QDialog::Accepted)
            return 0;
    }

    const QPageLayout chosen = pPrinter->pageLayout();
    QMarginsF margins = chosen.margins(eUnit);
    QMarginsF minimum = (psd.Flags & PSD_MINMARGINS) ? toMargins(psd.rtMinMargin) : chosen.minimumMargins();
    if (!(psd.Flags & PSD_MINMARGINS) && chosen.units() != eUnit) {
        QPageLayout inUnits = chosen;
        inUnits.setUnits(eUnit);
        minimum = inUnits.minimumMargins();
    }
    margins = AtLeast(margins, minimum);
    psd.rtMargin = {toRecord(margins.left()), toRecord(margins.top()), toRecord(margins.right()),
                    toRecord(margins.bottom())};
    if (!(psd.Flags & PSD_MINMARGINS))
        psd.rtMinMargin = {toRecord(minimum.left()), toRecord(minimum.top()), toRecord(minimum.right()),
                           toRecord(minimum.bottom())};
    const QSizeF paper = chosen.fullRect(eUnit).size();
    psd.ptPaperSize = {toRecord(paper.width()), toRecord(paper.height())};
    ReplaceHandles(psd.hDevMode, psd.hDevNames, DevModeFromPrinter(*pPrinter), *pPrinter);
    return 1;
}
} // namespace

} // namespace commdlg

extern "C" BOOL PrintDlgA(PRINTDLGA* lppd)
{
    return commdlg::RunDialog(commdlg::PrintDlgAnswer(), lppd, commdlg::ShowPrintDialog);
}

extern "C" BOOL PageSetupDlgA(PAGESETUPDLGA* lppsd)
{
    return commdlg::RunDialog(commdlg::PageSetupDlgAnswer(), lppsd, commdlg::ShowPageSetupDialog);
}
