#include "shell/GCommonDialog.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"
#include "common/Twips.h"
#include "platform/commdlg/CommDlg.h"
#include "shell/GCommonDialogInternal.h"

#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <limits>

using namespace commondialog;

struct GCommonDialog::PrinterSettings {
    DEVMODEA dm{};
};

namespace {
constexpr int32_t kErrInvalidArgument = 5;
constexpr int32_t kErrOverflow = 6;
constexpr qsizetype kFileBufferChars = 260;

[[noreturn]] void RaiseInvalidArgument()
{
    throw CorvexError(kErrInvalidArgument, ExecutableBaseName(),
                      QCoreApplication::translate("RuntimeErrors", "Invalid procedure call or argument"));
}

[[noreturn]] void RaiseOverflow()
{
    throw CorvexError(kErrOverflow, ExecutableBaseName(), QCoreApplication::translate("RuntimeErrors", "Overflow"));
}

// Window handles travel as 32-bit numbers; -1 stays -1 when widened.
HWND ToHwnd(int32_t lHandle)
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(lHandle));
}

HDC ToHdc(int32_t lHandle)
{
    return reinterpret_cast<HDC>(static_cast<intptr_t>(lHandle));
}

// A 260-character buffer holding sText and NUL characters, as 8-bit text.
QByteArray FileBuffer(const QString& sText)
{
    if (sText.size() > kFileBufferChars)
        RaiseInvalidArgument();
    return ToAnsi(sText + QString(kFileBufferChars - sText.size(), QChar(0)));
}

int16_t ToInt16(int32_t lValue)
{
    if (lValue < std::numeric_limits<int16_t>::min() || lValue > std::numeric_limits<int16_t>::max())
        RaiseOverflow();
    return static_cast<int16_t>(lValue);
}

// Rounds halves to the even neighbour; a value beyond 32 bits is an overflow.
int32_t RoundToInt32(double dValue)
{
    const double d = std::nearbyint(dValue);
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
        RaiseOverflow();
    return static_cast<int32_t>(d);
}

// The device-mode and device-names blocks a print or page-setup dialog hands back belong to
// the caller; they are read once and released here.
void FreeHandles(HGLOBAL& hDevMode, HGLOBAL& hDevNames)
{
    if (hDevMode)
        GlobalFree(hDevMode);
    if (hDevNames)
        GlobalFree(hDevNames);
    hDevMode = hDevNames = nullptr;
}

bool ReadDevMode(HGLOBAL hDevMode, DEVMODEA& dm)
{
    const auto* p = static_cast<const unsigned char*>(GlobalLock(hDevMode));
    if (!p)
        return false;
    std::memcpy(&dm, p, std::min(sizeof dm, GlobalSize(hDevMode)));
    GlobalUnlock(hDevMode);
    return true;
}

// The file-name record of the open and save dialogs, with the 8-bit texts and buffers it
// points into. The filter is checked before the buffers, so an over-long filter is reported
// first.
class FileNameRecord
{
public:
    FileNameRecord(DWORD dwFlags, int32_t lMoreFlags, int32_t lOwner, const QString& sFilter, int32_t lFilterIndex,
                   const QString& sInitDir, const QString& sTitle, const QString& sDefExt, const QString& sFile,
                   const QString& sFileTitle)
        : m_sInitDir(ToAnsi(sInitDir)), m_sTitle(ToAnsi(sTitle)), m_sDefExt(ToAnsi(sDefExt)),
          m_sFilter(ConvertFilter(sFilter)), m_sFilterAnsi(ToAnsi(m_sFilter)), m_sFile(FileBuffer(sFile)),
          m_sFileTitle(FileBuffer(sFileTitle))
    {
        ofn.lStructSize = sizeof ofn;
        // No hook or template is ever installed.
        ofn.Flags = dwFlags | (static_cast<DWORD>(lMoreFlags) & ~(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE));
        if (lOwner != -1)
            ofn.hwndOwner = ToHwnd(lOwner);
        ofn.lpstrInitialDir = m_sInitDir.constData();
        ofn.lpstrTitle = m_sTitle.constData();
        ofn.lpstrDefExt = m_sDefExt.constData();
        ofn.lpstrFilter = m_sFilterAnsi.constData();
        ofn.nFilterIndex = static_cast<DWORD>(lFilterIndex);
        ofn.lpstrFile = m_sFile.data();
        ofn.nMaxFile = kFileBufferChars;
        ofn.lpstrFileTitle = m_sFileTitle.data();
        ofn.nMaxFileTitle = kFileBufferChars;
    }
    FileNameRecord(const FileNameRecord&) = delete;
    FileNameRecord& operator=(const FileNameRecord&) = delete;

    void WriteBack(QString& sFile, QString& sFileTitle, QString& sFilter, int32_t& lFilterIndex,
                   int32_t& lFlags) const
    {
        sFile = StrZ(FromAnsi(m_sFile));
        sFileTitle = StrZ(FromAnsi(m_sFileTitle));
        lFlags = static_cast<int32_t>(ofn.Flags);
        lFilterIndex = static_cast<int32_t>(ofn.nFilterIndex);
        sFilter = FilterPart(m_sFilter, lFilterIndex);
    }

    static void Clear(QString& sFile, QString& sFileTitle, QString& sFilter, int32_t& lFilterIndex,
                      int32_t lNoIndex, int32_t& lFlags)
    {
        sFile.clear();
        sFileTitle.clear();
        sFilter.clear();
        lFilterIndex = lNoIndex;
        lFlags = 0;
    }

    OPENFILENAMEA ofn{};

private:
    const QByteArray m_sInitDir, m_sTitle, m_sDefExt;
    const QString m_sFilter;
    const QByteArray m_sFilterAnsi;
    QByteArray m_sFile, m_sFileTitle;
};

template <class Fn>
void IgnoringFailure(Fn fn)
{
    try {
        fn();
    } catch (...) {
        // A printer that refuses a setting does not fail the dialog.
    }
}

void PassToPrinter(cPrinter* pPrinter, int16_t iCopies, const DEVMODEA& dm)
{
    if (!pPrinter)
        return;
    IgnoringFailure([&] { pPrinter->SetCopies(iCopies); });
    IgnoringFailure([&] { pPrinter->SetOrientation(dm.dmOrientation); });
    IgnoringFailure([&] { pPrinter->SetPaperSize(dm.dmPaperSize); });
    IgnoringFailure([&] { pPrinter->SetPrintQuality(dm.dmPrintQuality); });
}
} // namespace

GCommonDialog::GCommonDialog() : m_pPrinterSettings(std::make_unique<PrinterSettings>()) {}

GCommonDialog::~GCommonDialog() = default;

// ---- File dialogs ---------------------------------------------------------------------------

bool GCommonDialog::DlgGetOpenFileName(QString& Filename, QString& FileTitle, bool FileMustExist,
                                       bool MultiSelect, bool& ReadOnly, bool HideReadOnly, QString& Filter,
                                       int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                                       const QString& DefaultExt, int32_t Owner, int32_t& flags, bool,
                                       GCommonDialogEvents*)
{
    m_lApiReturn = 0;
    m_lExtendedError = 0;

    const DWORD dwFlags = (FileMustExist ? OFN_FILEMUSTEXIST : 0) | (MultiSelect ? OFN_ALLOWMULTISELECT : 0)
                          | (ReadOnly ? OFN_READONLY : 0) | (HideReadOnly ? OFN_HIDEREADONLY : 0);
    FileNameRecord record(dwFlags, flags, Owner, Filter, FilterIndex, InitDir, DlgTitle, DefaultExt, Filename,
                          FileTitle);
    m_lApiReturn = GetOpenFileNameA(&record.ofn);
    m_pEventSink = nullptr;

    bool bResult = false;
    if (m_lApiReturn == 1) {
        record.WriteBack(Filename, FileTitle, Filter, FilterIndex, flags);
        if (record.ofn.Flags & OFN_READONLY)
            ReadOnly = true;
        bResult = true;
    } else {
        m_lExtendedError = static_cast<int32_t>(CommDlgExtendedError());
        FileNameRecord::Clear(Filename, FileTitle, Filter, FilterIndex, -1, flags);
    }
    m_pEventSink = nullptr;
    return bResult;
}

bool GCommonDialog::DlgGetSaveFileName(QString& Filename, QString& FileTitle, bool OverwritePrompt,
                                       QString& Filter, int32_t& FilterIndex, const QString& InitDir,
                                       const QString& DlgTitle, const QString& DefaultExt, int32_t Owner,
                                       int32_t& flags, bool, GCommonDialogEvents*)
{
    m_lApiReturn = 0;
    m_lExtendedError = 0;

    const DWORD dwFlags = (OverwritePrompt ? OFN_OVERWRITEPROMPT : 0) | OFN_HIDEREADONLY;
    FileNameRecord record(dwFlags, flags, Owner, Filter, FilterIndex, InitDir, DlgTitle, DefaultExt, Filename,
                          FileTitle);
    m_lApiReturn = GetSaveFileNameA(&record.ofn);
    m_pEventSink = nullptr;

    if (m_lApiReturn == 1) {
        record.WriteBack(Filename, FileTitle, Filter, FilterIndex, flags);
        return true;
    }
    m_lExtendedError = static_cast<int32_t>(CommDlgExtendedError());
    FileNameRecord::Clear(Filename, FileTitle, Filter, FilterIndex, 0, flags);
    return false;
}

QString GCommonDialog::DlgGetFileTitle(const QString& sFIle)
{
    char achTitle[kFileBufferChars] = {};
    if (GetFileTitleA(ToAnsi(sFIle).constData(), achTitle, kFileBufferChars) != 0)
        return QString();
    return FromAnsiZ(achTitle, kFileBufferChars);
}

// ---- Colour -----------------------------------------------------------------------------------

void GCommonDialog::InitCustomColors()
{
    for (int i = 0; i < 16; ++i)
        m_alCustomColors[static_cast<size_t>(i)] = GetSysColor(i);
    m_bCustomColorsFilled = true;
}

int32_t GCommonDialog::CustomColor(int16_t i)
{
    if (!m_bCustomColorsFilled)
        InitCustomColors();
    if (i < 0 || i > 15)
        return -1;
    return static_cast<int32_t>(m_alCustomColors[static_cast<size_t>(i)]);
}

void GCommonDialog::SetCustomColor(int16_t i, int32_t iValue)
{
    if (!m_bCustomColorsFilled)
        InitCustomColors();
    if (i >= 0 && i <= 15)
        m_alCustomColors[static_cast<size_t>(i)] = static_cast<uint32_t>(iValue);
}

bool GCommonDialog::DlgChooseColor(int32_t& Color, bool AnyColor, bool FullOpen, bool DisableFullOpen,
                                   int32_t Owner, int32_t, bool, GCommonDialogEvents*)
{
    // Reset like the other dialogs, so that a success never reports an earlier failure.
    m_lApiReturn = 0;
    m_lExtendedError = 0;

    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    if (Owner != -1)
        cc.hwndOwner = ToHwnd(Owner);
    cc.rgbResult = static_cast<COLORREF>(Color);
    cc.Flags = ((AnyColor ? CC_ANYCOLOR : CC_SOLIDCOLOR) | CC_RGBINIT | (FullOpen ? CC_FULLOPEN : 0)
                | (DisableFullOpen ? CC_PREVENTFULLOPEN : 0))
               & ~(CC_ENABLEHOOK | CC_ENABLETEMPLATE);
    if (!m_bCustomColorsFilled)
        InitCustomColors();
    cc.lpCustColors = m_alCustomColors.data();

    m_lApiReturn = ChooseColorA(&cc);
    m_pEventSink = nullptr;
    if (m_lApiReturn == 1) {
        Color = static_cast<int32_t>(cc.rgbResult);
        return true;
    }
    m_lExtendedError = static_cast<int32_t>(CommDlgExtendedError());
    Color = -1;
    return false;
}

// ---- Font -------------------------------------------------------------------------------------

bool GCommonDialog::DlgChooseFont(StdFont& CurFont, int32_t& PrinterDC, int32_t Owner, int32_t& Color,
                                  int32_t MinSize, int32_t MaxSize, int32_t& flags, bool, GCommonDialogEvents*)
{
    m_lApiReturn = 0;
    m_lExtendedError = 0;

    DWORD dwFlags = static_cast<DWORD>(flags);
    if (PrinterDC == -1) {
        PrinterDC = 0;
        if (dwFlags & CF_PRINTERFONTS)
            PrinterDC = CurrentPrinter().hDC();
    } else {
        dwFlags |= CF_PRINTERFONTS;
    }
    if (!(dwFlags & CF_PRINTERFONTS))
        dwFlags |= CF_SCREENFONTS;
    if (Color != 0)
        dwFlags |= CF_EFFECTS;
    if (MinSize != 0 || MaxSize != 0)
        dwFlags |= CF_LIMITSIZE;
    dwFlags |= CF_INITTOLOGFONTSTRUCT;
    dwFlags &= ~(CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_APPLY);
    flags = static_cast<int32_t>(dwFlags);

    LOGFONTA lf{};
    const double dTwipsPerPixelY = PixelsToTwipsY(1);
    lf.lfHeight = RoundToInt32(-(CurFont.Size() * 20.0 / dTwipsPerPixelY));
    lf.lfWeight = CurFont.Weight();
    lf.lfItalic = CurFont.Italic() ? 255 : 0;
    lf.lfUnderline = CurFont.Underline() ? 255 : 0;
    lf.lfStrikeOut = CurFont.Strikethrough() ? 255 : 0;
    const QByteArray sFace = ToAnsi(CurFont.Name());
    std::memcpy(lf.lfFaceName, sFace.constData(), std::min<size_t>(sizeof lf.lfFaceName, sFace.size()));

    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    if (Owner != -1)
        cf.hwndOwner = ToHwnd(Owner);
    cf.hDC = ToHdc(PrinterDC);
    cf.lpLogFont = &lf;
    cf.iPointSize = RoundToInt32(CurFont.Size() * 10.0);
    cf.Flags = dwFlags;
    cf.rgbColors = static_cast<COLORREF>(Color);
    cf.nSizeMin = MinSize;
    cf.nSizeMax = MaxSize;

    m_lApiReturn = ChooseFontA(&cf);
    m_pEventSink = nullptr;
    if (m_lApiReturn != 1) {
        m_lExtendedError = static_cast<int32_t>(CommDlgExtendedError());
        return false;
    }
    flags = static_cast<int32_t>(cf.Flags);
    Color = static_cast<int32_t>(cf.rgbColors);
    CurFont.SetBold((cf.nFontType & BOLD_FONTTYPE) != 0);
    CurFont.SetItalic(lf.lfItalic != 0);
    CurFont.SetStrikethrough(lf.lfStrikeOut != 0);
    CurFont.SetUnderline(lf.lfUnderline != 0);
    CurFont.SetWeight(static_cast<int16_t>(lf.lfWeight));
    CurFont.SetSize(cf.iPointSize / 10.0);
    CurFont.SetName(FromAnsiZ(lf.lfFaceName, sizeof lf.lfFaceName));
    return true;
}

// ---- Print and page setup -----------------------------------------------------------------------

bool GCommonDialog::DlgPrintDlg(int32_t& hdc, int32_t& PrintRange, bool DisablePageNumbers, int32_t& FromPage,
                                int32_t& ToPage, bool DisableSelection, int16_t& Copies, bool ShowPrintToFile,
                                bool DisablePrintToFile, bool& PrintToFile, bool& Collate, bool PreventWarning,
                                int32_t Owner, cPrinter* Printer, int32_t flags, bool, GCommonDialogEvents*)
{
    m_lApiReturn = 0;
    m_lExtendedError = 0;

    DWORD dwFlags = static_cast<DWORD>(flags) | (DisablePageNumbers ? PD_NOPAGENUMS : 0)
                    | (DisablePrintToFile ? PD_DISABLEPRINTTOFILE : 0) | (DisableSelection ? PD_NOSELECTION : 0)
                    | (PrintToFile ? PD_PRINTTOFILE : 0) | (ShowPrintToFile ? 0 : PD_HIDEPRINTTOFILE)
                    | (PreventWarning ? PD_NOWARNING : 0) | (Collate ? PD_COLLATE : 0)
                    | PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC;
    if (PrintRange == 1)
        dwFlags |= PD_PAGENUMS;
    else if (PrintRange == 2)
        dwFlags |= PD_SELECTION;
    dwFlags &= ~(PD_ENABLEPRINTHOOK | PD_ENABLEPRINTTEMPLATE | PD_ENABLESETUPHOOK | PD_ENABLESETUPTEMPLATE);

    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = ToHwnd(Owner);
    pd.Flags = dwFlags;
    pd.nFromPage = static_cast<WORD>(ToInt16(FromPage));
    pd.nToPage = static_cast<WORD>(ToInt16(ToPage));
    pd.nMinPage = 1;
    pd.nMaxPage = 0xFFFF;

    m_lApiReturn = static_cast<int16_t>(PrintDlgA(&pd));
    m_pEventSink = nullptr;
    if (m_lApiReturn != 1) {
        m_lExtendedError = static_cast<int32_t>(CommDlgExtendedError());
        FreeHandles(pd.hDevMode, pd.hDevNames);
        return false;
    }

    hdc = static_cast<int32_t>(reinterpret_cast<intptr_t>(pd.hDC));
    PrintRange = (pd.Flags & PD_PAGENUMS) ? 1 : (pd.Flags & PD_SELECTION) ? 2 : 0;
    FromPage = static_cast<int16_t>(pd.nFromPage);
    ToPage = static_cast<int16_t>(pd.nToPage);
    PrintToFile = (pd.Flags & PD_PRINTTOFILE) != 0;
    StorePrinterSettings(pd.hDevMode);
    const DEVMODEA& dm = m_pPrinterSettings->dm;
    if (pd.Flags & PD_COLLATE) {
        Collate = true;
        Copies = static_cast<int16_t>(pd.nCopies);
    } else {
        Collate = dm.dmCollate == DMCOLLATE_TRUE;
        Copies = dm.dmCopies;
    }
    PassToPrinter(Printer, Copies, dm);
    FreeHandles(pd.hDevMode, pd.hDevNames);
    return true;
}

void GCommonDialog::StorePrinterSettings(void* hDevMode)
{
    ReadDevMode(hDevMode, m_pPrinterSettings->dm);
}

bool GCommonDialog::DlgPageSetupDlg2(int32_t Owner, bool DisableMargins, bool DisableOrientation,
                                     bool DisablePaper, bool DisablePrinter, float& LeftMargin,
                                     float& MinLeftMargin, float& RightMargin, float& MinRightMargin,
                                     float& TopMargin, float& MinTopMargin, float& BottomMargin,
                                     float& MinBottomMargin, int32_t& PaperSize, int32_t& Orientation,
                                     int32_t& PrintQuality, int32_t Units, cPrinter* Printer, int32_t, bool,
                                     GCommonDialogEvents*)
{
    m_lApiReturn = 0;
    m_lExtendedError = 0;

    const double dFactor = Units == 0 ? 1000.0 : 100.0;
    PAGESETUPDLGA psd{};
    psd.lStructSize = sizeof psd;
    psd.hwndOwner = ToHwnd(Owner);
    // The margins given are where the dialog starts.
    psd.Flags = (DisableMargins ? PSD_DISABLEMARGINS : 0) | (DisableOrientation ? PSD_DISABLEORIENTATION : 0)
                | (DisablePaper ? PSD_DISABLEPAPER : 0) | (DisablePrinter ? PSD_DISABLEPRINTER : 0)
                | (Units == 0 ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS)
                | PSD_MARGINS | PSD_MINMARGINS;
    psd.rtMargin.top = RoundToInt32(TopMargin * dFactor);
    psd.rtMargin.left = RoundToInt32(LeftMargin * dFactor);
    psd.rtMargin.bottom = RoundToInt32(BottomMargin * dFactor);
    psd.rtMargin.right = RoundToInt32(RightMargin * dFactor);
    psd.rtMinMargin.top = RoundToInt32(MinTopMargin * dFactor);
    psd.rtMinMargin.left = RoundToInt32(MinLeftMargin * dFactor);
    psd.rtMinMargin.bottom = RoundToInt32(MinBottomMargin * dFactor);
    psd.rtMinMargin.right = RoundToInt32(MinRightMargin * dFactor);

    const int16_t iResult = static_cast<int16_t>(PageSetupDlgA(&psd));
    m_pEventSink = nullptr;
    if (iResult == 0) {
        FreeHandles(psd.hDevMode, psd.hDevNames);
        return false;
    }

    const auto fromRecord = [dFactor](LONG lValue) { return static_cast<float>(lValue / dFactor); };
    TopMargin = fromRecord(psd.rtMargin.top);
    LeftMargin = fromRecord(psd.rtMargin.left);
    BottomMargin = fromRecord(psd.rtMargin.bottom);
    RightMargin = fromRecord(psd.rtMargin.right);
    MinTopMargin = fromRecord(psd.rtMinMargin.top);
    MinLeftMargin = fromRecord(psd.rtMinMargin.left);
    MinBottomMargin = fromRecord(psd.rtMinMargin.bottom);
    MinRightMargin = fromRecord(psd.rtMinMargin.right);
    DEVMODEA dm{};
    ReadDevMode(psd.hDevMode, dm);
    PaperSize = dm.dmPaperSize;
    Orientation = dm.dmOrientation;
    PrintQuality = dm.dmPrintQuality;
    PassToPrinter(Printer, dm.dmCopies, dm);
    FreeHandles(psd.hDevMode, psd.hDevNames);
    return true;
}

bool GCommonDialog::DlgPageSetupDlg(int32_t Owner, bool DisableMargins, bool DisableOrientation, bool DisablePaper,
                                    bool DisablePrinter, int32_t& LeftMargin, int32_t& MinLeftMargin,
                                    int32_t& RightMargin, int32_t& MinRightMargin, int32_t& TopMargin,
                                    int32_t& MinTopMargin, int32_t& BottomMargin, int32_t& MinBottomMargin,
                                    int32_t& PaperSize, int32_t& Orientation, int32_t& PrintQuality, int32_t Units,
                                    cPrinter* Printer, int32_t flags, bool Hook, GCommonDialogEvents* EventSink)
{
    // The caller's margins are passed on, so that the dialog starts from them.
    float fLeft = LeftMargin, fMinLeft = MinLeftMargin, fRight = RightMargin, fMinRight = MinRightMargin;
    float fTop = TopMargin, fMinTop = MinTopMargin, fBottom = BottomMargin, fMinBottom = MinBottomMargin;
    const bool bResult = DlgPageSetupDlg2(Owner, DisableMargins, DisableOrientation, DisablePaper, DisablePrinter,
                                          fLeft, fMinLeft, fRight, fMinRight, fTop, fMinTop, fBottom, fMinBottom,
                                          PaperSize, Orientation, PrintQuality, Units, Printer, flags, Hook,
                                          EventSink);
    LeftMargin = RoundToInt32(fLeft);
    MinLeftMargin = RoundToInt32(fMinLeft);
    RightMargin = RoundToInt32(fRight);
    MinRightMargin = RoundToInt32(fMinRight);
    TopMargin = RoundToInt32(fTop);
    MinTopMargin = RoundToInt32(fMinTop);
    BottomMargin = RoundToInt32(fBottom);
    MinBottomMargin = RoundToInt32(fMinBottom);
    return bResult;
}

// ---- Hook dispatcher ------------------------------------------------------------------------------

QVariant GCommonDialog::DialogHook(intptr_t hDlg, int32_t msg, intptr_t, intptr_t lParam)
{
    if (!m_pEventSink)
        return QVariant();
    switch (static_cast<UINT>(msg)) {
    case WM_INITDIALOG:
        return m_pEventSink->InitDialog(hDlg);
    case WM_NOTIFY: {
        const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        if (!pHeader)
            return QVariant();
        switch (pHeader->code) {
        case CDN_SELCHANGE:
            return m_pEventSink->FileChange(hDlg);
        case CDN_FOLDERCHANGE:
            return m_pEventSink->FolderChange(hDlg);
        case CDN_TYPECHANGE:
            return m_pEventSink->TypeChange(hDlg);
        case CDN_FILEOK:
            if (!m_pEventSink->ConfirmOK()) {
                SetWindowLongA(reinterpret_cast<HWND>(hDlg), DWL_MSGRESULT, 1);
                return QVariant(int32_t(1));
            }
            SetWindowLongA(reinterpret_cast<HWND>(hDlg), DWL_MSGRESULT, 0);
            return QVariant();
        default:
            return QVariant();
        }
    }
    case WM_NCDESTROY:
        m_pEventSink->DialogClose();
        return QVariant();
    default:
        return QVariant();
    }
}
