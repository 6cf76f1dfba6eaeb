#pragma once
// The common-dialog wrapper: one method per dialog (open, save, colour, font, print, page
// setup). Each takes the dialog's settings as parameters, shows the modal dialog, writes the
// user's choices back into the reference parameters and returns true when the user confirmed.
// After a dialog, APIReturn() holds the dialog function's raw result and ExtendedError() the
// library's error code of a failed dialog (0 for a plain cancel).
//
// Window handles are the owner widget's winId() as a 32-bit number; -1 means no owner.
// Wrong arguments raise CorvexError before any dialog is shown: 5 "Invalid procedure call or
// argument" for a file name or title longer than 260 characters, 6 "Overflow" for a filter
// longer than 32,767 characters or page numbers beyond 16 bits.
#include "shell/GCommonDialogEvents.h"
#include "shell/StdFont.h"
#include "shell/cPrinter.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>

class GCommonDialog
{
public:
    GCommonDialog();
    ~GCommonDialog();
    GCommonDialog(const GCommonDialog&) = delete;
    GCommonDialog& operator=(const GCommonDialog&) = delete;

    int32_t APIReturn() const { return m_lApiReturn; }
    int32_t ExtendedError() const { return m_lExtendedError; }

    // Filter: "description|pattern|description|pattern…" (":" separates like "|"); on success
    // the chosen pair as description, NUL, pattern. FilterIndex is 1-based. flags: further
    // OFN_ flags in, the dialog's returned flags out. Hook and EventSink are accepted and have
    // no effect.
    bool DlgGetOpenFileName(QString& Filename, QString& FileTitle, bool FileMustExist, bool MultiSelect,
                            bool& ReadOnly, bool HideReadOnly, QString& Filter, int32_t& FilterIndex,
                            const QString& InitDir, const QString& DlgTitle, const QString& DefaultExt,
                            int32_t Owner, int32_t& flags, bool Hook = false,
                            GCommonDialogEvents* EventSink = nullptr);
    bool DlgGetSaveFileName(QString& Filename, QString& FileTitle, bool OverwritePrompt, QString& Filter,
                            int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                            const QString& DefaultExt, int32_t Owner, int32_t& flags, bool Hook = false,
                            GCommonDialogEvents* EventSink = nullptr);
    // The name part of a path; "" when it cannot be formed. Never raises.
    QString DlgGetFileTitle(const QString& sFIle);

    // Color: 0x00BBGGRR in; the chosen colour out, -1 when none was chosen. flags is not used.
    bool DlgChooseColor(int32_t& Color, bool AnyColor, bool FullOpen, bool DisableFullOpen, int32_t Owner,
                        int32_t flags = 0, bool Hook = false, GCommonDialogEvents* EventSink = nullptr);
    // The custom colour table of the colour dialog, indexes 0-15; -1 (read) or ignored (write)
    // outside. Filled from the system colours on first use.
    int32_t CustomColor(int16_t i);
    void SetCustomColor(int16_t i, int32_t iValue);

    // PrinterDC: -1 for none (with CF_PRINTERFONTS in flags: the current printer's), or a
    // printer device context. Color, MinSize, MaxSize: 0 for none. flags are adjusted in place.
    bool DlgChooseFont(StdFont& CurFont, int32_t& PrinterDC, int32_t Owner, int32_t& Color, int32_t MinSize,
                       int32_t MaxSize, int32_t& flags, bool Hook = false, GCommonDialogEvents* EventSink = nullptr);

    // PrintRange: 0 all, 1 pages, 2 selection. hdc receives the printer's device context, which
    // the caller releases with DeleteDC. Printer (may be null) receives the chosen settings.
    bool DlgPrintDlg(int32_t& hdc, int32_t& PrintRange, bool DisablePageNumbers, int32_t& FromPage,
                     int32_t& ToPage, bool DisableSelection, int16_t& Copies, bool ShowPrintToFile,
                     bool DisablePrintToFile, bool& PrintToFile, bool& Collate, bool PreventWarning,
                     int32_t Owner, cPrinter* Printer, int32_t flags, bool Hook = false,
                     GCommonDialogEvents* EventSink = nullptr);

    // Margins in inches (Units 0) or millimetres (any other Units); the dialog starts from them
    // and they receive the chosen ones. flags is not used.
    bool DlgPageSetupDlg2(int32_t Owner, bool DisableMargins, bool DisableOrientation, bool DisablePaper,
                          bool DisablePrinter, float& LeftMargin, float& MinLeftMargin, float& RightMargin,
                          float& MinRightMargin, float& TopMargin, float& MinTopMargin, float& BottomMargin,
                          float& MinBottomMargin, int32_t& PaperSize, int32_t& Orientation,
                          int32_t& PrintQuality, int32_t Units, cPrinter* Printer, int32_t flags = 0,
                          bool Hook = false, GCommonDialogEvents* EventSink = nullptr);
    // As DlgPageSetupDlg2, margins in whole units.
    bool DlgPageSetupDlg(int32_t Owner, bool DisableMargins, bool DisableOrientation, bool DisablePaper,
                         bool DisablePrinter, int32_t& LeftMargin, int32_t& MinLeftMargin, int32_t& RightMargin,
                         int32_t& MinRightMargin, int32_t& TopMargin, int32_t& MinTopMargin,
                         int32_t& BottomMargin, int32_t& MinBottomMargin, int32_t& PaperSize,
                         int32_t& Orientation, int32_t& PrintQuality, int32_t Units, cPrinter* Printer,
                         int32_t flags = 0, bool Hook = false, GCommonDialogEvents* EventSink = nullptr);

    // For a dialog hook procedure: passes the dialog's messages on to the event sink, if one
    // is set. lParam of WM_NOTIFY points to the notification header.
    QVariant DialogHook(intptr_t hDlg, int32_t msg, intptr_t wParam, intptr_t lParam);
    // The sink DialogHook reaches. Every dialog method clears it when it ends.
    void SetEventSink(GCommonDialogEvents* pSink) { m_pEventSink = pSink; }

private:
    void InitCustomColors();
    void StorePrinterSettings(void* hDevMode);

    int32_t m_lApiReturn = 0;
    int32_t m_lExtendedError = 0;
    std::array<uint32_t, 16> m_alCustomColors{};
    bool m_bCustomColorsFilled = false;
    struct PrinterSettings;
    std::unique_ptr<PrinterSettings> m_pPrinterSettings; // the device-mode record of the last print dialog
    GCommonDialogEvents* m_pEventSink = nullptr;
};
