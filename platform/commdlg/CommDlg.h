#pragma once
// The common dialogs (open, save, colour, font, print, page setup) under the names, records,
// flags and error codes Windows programs call them by, shown here with Qt's own dialogs.
// Also the few window, colour and memory-handle functions that go with them.
//
// Records have the Windows field order; pointer and handle fields are pointer-sized. The
// dialog records are byte-packed on a 32-bit build and have their documented sizes there
// (checked below); on a 64-bit build they are naturally aligned.
// Texts are 8-bit texts in the locale's encoding (UTF-8 on this desktop).
// A window handle is the widget's WId; 0 and -1 mean no owner.
#include <cstddef>
#include <cstdint>

typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;
typedef void* HANDLE;
typedef HANDLE HGLOBAL;
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HINSTANCE__* HINSTANCE;

// Hook procedures are declared for the records' sake; these dialogs install none, and a
// record asking for one fails with CDERR_NOHOOK.
typedef UINT_PTR (*LPCDHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define CRVX_COMMDLG_32BIT (UINTPTR_MAX == 0xFFFFFFFFu)
#if CRVX_COMMDLG_32BIT
#pragma pack(push, 1)
#endif

// ---- Open and save ------------------------------------------------------------------------

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;       // description NUL pattern NUL … NUL; patterns separated by ';'
    LPSTR lpstrCustomFilter;  // not supported: must be null
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;       // 1-based in and out; 0 picks the first
    LPSTR lpstrFile;          // initial name in; the chosen path (or folder NUL names NUL NUL) out
    DWORD nMaxFile;           // bytes, including the terminator(s)
    LPSTR lpstrFileTitle;     // the chosen name without folder (may be null)
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;        // caption; null for "Open" / "Save As"
    DWORD Flags;
    WORD nFileOffset;         // offset of the (first) name in lpstrFile
    WORD nFileExtension;      // offset of the extension behind the dot; 0 when none
    LPCSTR lpstrDefExt;       // extension added to a typed name without one (no dot)
    LPARAM lCustData;
    LPCDHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// ---- Colour --------------------------------------------------------------------------------

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    COLORREF rgbResult;       // 0x00BBGGRR
    COLORREF* lpCustColors;   // 16 entries, read and updated in place
    DWORD Flags;
    LPARAM lCustData;
    LPCDHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_ENABLETEMPLATE = 0x00000020;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

// ---- Font ----------------------------------------------------------------------------------

#if CRVX_COMMDLG_32BIT
#pragma pack(pop)
#endif
struct LOGFONTA {
    LONG lfHeight;            // < 0: character height in pixels
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[32];
};
#if CRVX_COMMDLG_32BIT
#pragma pack(push, 1)
#endif

struct CHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;                  // printer device context for CF_PRINTERFONTS
    LOGFONTA* lpLogFont;
    INT iPointSize;           // tenths of a point, out
    DWORD Flags;
    COLORREF rgbColors;       // text colour (CF_EFFECTS)
    LPARAM lCustData;
    LPCDHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;           // *_FONTTYPE bits, out
    WORD wReserved;           // keeps the next field on a 32-bit boundary
    INT nSizeMin;             // points (CF_LIMITSIZE)
    INT nSizeMax;
};

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_ENABLETEMPLATE = 0x00000010;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_APPLY = 0x00000200;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;

constexpr WORD BOLD_FONTTYPE = 0x0100;
constexpr WORD ITALIC_FONTTYPE = 0x0200;
constexpr WORD REGULAR_FONTTYPE = 0x0400;
constexpr WORD SCREEN_FONTTYPE = 0x2000;
constexpr WORD PRINTER_FONTTYPE = 0x4000;

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// ---- Print and page setup ------------------------------------------------------------------

struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;         // DEVMODEA in and out; allocated when null; the caller frees it
    HGLOBAL hDevNames;        // DEVNAMES in and out; allocated when null; the caller frees it
    HDC hDC;                  // out with PD_RETURNDC; the caller releases it with DeleteDC
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPCDHOOKPROC lpfnPrintHook;
    LPCDHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_CURRENTPAGE = 0x00400000;

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct PAGESETUPDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;         // as in PRINTDLGA
    HGLOBAL hDevNames;
    DWORD Flags;
    POINT ptPaperSize;        // out, in the record's units
    RECT rtMinMargin;         // in with PSD_MINMARGINS, else out
    RECT rtMargin;            // in with PSD_MARGINS; out
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPCDHOOKPROC lpfnPageSetupHook;
    LPCDHOOKPROC lpfnPagePaintHook;
    LPCSTR lpPageSetupTemplateName;
    HGLOBAL hPageSetupTemplate;
};

constexpr DWORD PSD_DEFAULTMINMARGINS = 0x00000000;
constexpr DWORD PSD_MINMARGINS = 0x00000001;
constexpr DWORD PSD_MARGINS = 0x00000002;
constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
constexpr DWORD PSD_DISABLEPRINTER = 0x00000020;
constexpr DWORD PSD_NOWARNING = 0x00000080;
constexpr DWORD PSD_DISABLEORIENTATION = 0x00000100;
constexpr DWORD PSD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PSD_DISABLEPAPER = 0x00000200;
constexpr DWORD PSD_ENABLEPAGESETUPHOOK = 0x00002000;
constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000;
constexpr DWORD PSD_ENABLEPAGEPAINTHOOK = 0x00040000;

// Printer names and port: offsets (in characters from the record's start) of three
// zero-terminated texts that follow it.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;            // DN_DEFAULTPRN when the printer is the default one
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

#if CRVX_COMMDLG_32BIT
#pragma pack(pop)
#endif

// The public part of a printer's device mode.
struct DEVMODEA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;           // DM_* bits telling which of the fields below are set
    int16_t dmOrientation;    // DMORIENT_*
    int16_t dmPaperSize;      // DMPAPER_*
    int16_t dmPaperLength;    // tenths of a millimetre
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;   // DMRES_* (negative) or dots per inch
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
    int16_t dmCollate;        // DMCOLLATE_*
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_A4 = 9;
constexpr int16_t DMRES_DRAFT = -1;
constexpr int16_t DMRES_LOW = -2;
constexpr int16_t DMRES_MEDIUM = -3;
constexpr int16_t DMRES_HIGH = -4;
constexpr int16_t DMCOLLATE_FALSE = 0;
constexpr int16_t DMCOLLATE_TRUE = 1;

// ---- Hook messages -------------------------------------------------------------------------

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);
constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);
constexpr int DWL_MSGRESULT = 0;

// ---- Extended errors -----------------------------------------------------------------------

constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_INITFAILURE = 0x1006;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD CFERR_NOFONTS = 0x2001;
constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// ---- Functions -----------------------------------------------------------------------------

// Memory handles: GMEM_* flags are accepted; every block is zero-filled when GMEM_ZEROINIT is
// given and movable or not alike. Lock counts are kept; GlobalFree of a locked block frees it.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// System colours, indexes COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30), from the application's
// palette, as 0x00BBGGRR; 0 for other indexes.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_BTNFACE = 15;

extern "C" {
BOOL GetOpenFileNameA(OPENFILENAMEA* lpofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* lpofn);
// 0 and the title in lpszTitle; the size needed (with terminator) when cchSize is too small;
// a negative number for a path without a valid name.
short GetFileTitleA(LPCSTR lpszFile, LPSTR lpszTitle, WORD cchSize);
BOOL ChooseColorA(CHOOSECOLORA* lpcc);
BOOL ChooseFontA(CHOOSEFONTA* lpcf);
BOOL PrintDlgA(PRINTDLGA* lppd);
BOOL PageSetupDlgA(PAGESETUPDLGA* lppsd);
// The error of the last dialog function called on this thread; 0 after success or cancel.
DWORD CommDlgExtendedError(void);

DWORD GetSysColor(int nIndex);

HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes);
void* GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
size_t GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem); // null on success, hMem when it is not a live handle

// Per-window values (nIndex DWL_MSGRESULT and the like); the previous value is returned.
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
LONG GetWindowLongA(HWND hWnd, int nIndex);

int lstrlenA(LPCSTR lpString);

// Printer device contexts, as PrintDlgA returns them. CreateDCA makes one for the named
// printer (null: the default printer) with the device mode's settings.
HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
BOOL DeleteDC(HDC hdc);
}

#if CRVX_COMMDLG_32BIT
static_assert(sizeof(OPENFILENAMEA) == 76);
static_assert(sizeof(CHOOSECOLORA) == 36);
static_assert(sizeof(CHOOSEFONTA) == 60);
static_assert(sizeof(PRINTDLGA) == 66);
static_assert(sizeof(PAGESETUPDLGA) == 84);
static_assert(sizeof(NMHDR) == 12);
#endif
static_assert(sizeof(LOGFONTA) == 60);
static_assert(sizeof(DEVMODEA) == 156);
static_assert(sizeof(DEVNAMES) == 8);
