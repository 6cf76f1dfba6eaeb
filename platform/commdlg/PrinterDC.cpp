// Printer device contexts and the device-mode and device-names blocks of the print records.
#include "platform/commdlg/PrinterDC.h"

#include "platform/commdlg/Text8.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstring>
#include <map>

namespace commdlg {

namespace {
// The dialogs run on the user-interface thread, and so do the device contexts they make.
struct Contexts {
    std::map<uintptr_t, std::unique_ptr<QPrinter>> live;
    uintptr_t lNext = 0x100;
};

// Never destroyed: a device context may be released by another object's destructor at exit.
Contexts& Table()
{
    static Contexts* pTable = new Contexts;
    return *pTable;
}

constexpr WORD kDevModeSpecVersion = 0x0401;
constexpr const char* kDriverName = "winspool";

void CopyName(BYTE (&field)[32], const QString& sName)
{
    const QByteArray s = ToText8(sName).left(sizeof field - 1);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, s.constData(), static_cast<size_t>(s.size()));
}
} // namespace

HDC NewPrinterDC(std::unique_ptr<QPrinter> pPrinter)
{
    Contexts& t = Table();
    const uintptr_t k = t.lNext;
    t.lNext += 4;
    t.live.emplace(k, std::move(pPrinter));
    return reinterpret_cast<HDC>(k);
}

QPrinter* PrinterFromDC(HDC hdc)
{
    Contexts& t = Table();
    const auto it = t.live.find(reinterpret_cast<uintptr_t>(hdc));
    return it == t.live.end() ? nullptr : it->second.get();
}

DEVMODEA DevModeFromPrinter(const QPrinter& printer)
{
    DEVMODEA dm{};
    CopyName(dm.dmDeviceName, printer.printerName());
    dm.dmSpecVersion = kDevModeSpecVersion;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLLATE;
    const QPageLayout layout = printer.pageLayout();
    dm.dmOrientation = layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmPaperSize = static_cast<int16_t>(layout.pageSize().windowsId());
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    dm.dmPaperWidth = static_cast<int16_t>(std::lround(size.width() * 10));
    dm.dmPaperLength = static_cast<int16_t>(std::lround(size.height() * 10));
    dm.dmScale = 100;
    dm.dmCopies = static_cast<int16_t>(printer.copyCount());
    dm.dmPrintQuality = static_cast<int16_t>(printer.resolution());
    dm.dmYResolution = dm.dmPrintQuality;
    dm.dmColor = printer.colorMode() == QPrinter::Color ? 2 : 1;
    dm.dmDuplex = printer.duplex() == QPrinter::DuplexNone ? 1 : printer.duplex() == QPrinter::DuplexShortSide ? 3 : 2;
    dm.dmCollate = printer.collateCopies() ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    CopyName(dm.dmFormName, layout.pageSize().name());
    return dm;
}

void ApplyDevMode(QPrinter& printer, const DEVMODEA& dm)
{
    if (dm.dmFields & DM_ORIENTATION)
        printer.setPageOrientation(dm.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    if (dm.dmFields & DM_PAPERSIZE) {
        const QPageSize::PageSizeId id = QPageSize::id(dm.dmPaperSize);
        if (id != QPageSize::Custom)
            printer.setPageSize(QPageSize(id));
    }
    if ((dm.dmFields & DM_COPIES) && dm.dmCopies > 0)
        printer.setCopyCount(dm.dmCopies);
    if (dm.dmFields & DM_COLLATE)
        printer.setCollateCopies(dm.dmCollate == DMCOLLATE_TRUE);
    if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0)
        printer.setResolution(dm.dmPrintQuality);
}

HGLOBAL NewDevModeHandle(const DEVMODEA& dm)
{
    HGLOBAL h = GlobalAlloc(GHND, sizeof dm);
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, &dm, sizeof dm);
        GlobalUnlock(h);
    }
    return h;
}

HGLOBAL NewDevNamesHandle(const QPrinter& printer)
{
    const QByteArray sDriver(kDriverName), sDevice = ToText8(printer.printerName()),
                     sOutput = ToText8(printer.outputFileName());
    const size_t lSize = sizeof(DEVNAMES) + sDriver.size() + 1 + sDevice.size() + 1 + sOutput.size() + 1;
    if (lSize > 0xFFFF)
        return nullptr;
    HGLOBAL h = GlobalAlloc(GHND, lSize);
    auto* p = static_cast<char*>(GlobalLock(h));
    if (!p)
        return h;
    DEVNAMES dn{};
    dn.wDriverOffset = sizeof(DEVNAMES);
    dn.wDeviceOffset = static_cast<WORD>(dn.wDriverOffset + sDriver.size() + 1);
    dn.wOutputOffset = static_cast<WORD>(dn.wDeviceOffset + sDevice.size() + 1);
    dn.wDefault = printer.printerName() == QPrinterInfo::defaultPrinterName() ? DN_DEFAULTPRN : 0;
    std::memcpy(p, &dn, sizeof dn);
    std::memcpy(p + dn.wDriverOffset, sDriver.constData(), static_cast<size_t>(sDriver.size()));
    std::memcpy(p + dn.wDeviceOffset, sDevice.constData(), static_cast<size_t>(sDevice.size()));
    std::memcpy(p + dn.wOutputOffset, sOutput.constData(), static_cast<size_t>(sOutput.size()));
    GlobalUnlock(h);
    return h;
}

bool ReadDevModeHandle(HGLOBAL hDevMode, DEVMODEA& dm)
{
    const void* p = GlobalLock(hDevMode);
    if (!p)
        return false;
    const size_t lSize = GlobalSize(hDevMode);
    dm = DEVMODEA{};
    std::memcpy(&dm, p, std::min(lSize, sizeof dm));
    GlobalUnlock(hDevMode);
    return lSize >= offsetof(DEVMODEA, dmFormName);
}

QString DeviceNameFromHandle(HGLOBAL hDevNames)
{
    const auto* p = static_cast<const char*>(GlobalLock(hDevNames));
    if (!p)
        return QString();
    const size_t lSize = GlobalSize(hDevNames);
    QString sName;
    DEVNAMES dn{};
    if (lSize >= sizeof dn) {
        std::memcpy(&dn, p, sizeof dn);
        if (dn.wDeviceOffset < lSize)
            sName = FromText8(p + dn.wDeviceOffset, lSize - dn.wDeviceOffset);
    }
    GlobalUnlock(hDevNames);
    return sName;
}

} // namespace commdlg

extern "C" HDC CreateDCA(LPCSTR, LPCSTR pszDevice, LPCSTR, const DEVMODEA* pdm)
{
    auto pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString sDevice = commdlg::FromText8(pszDevice);
    if (!sDevice.isEmpty()) {
        if (!QPrinterInfo::availablePrinterNames().contains(sDevice))
            return nullptr;
        pPrinter->setPrinterName(sDevice);
    }
    if (pdm)
        commdlg::ApplyDevMode(*pPrinter, *pdm);
    return commdlg::NewPrinterDC(std::move(pPrinter));
}

extern "C" BOOL DeleteDC(HDC hdc)
{
    return commdlg::Table().live.erase(reinterpret_cast<uintptr_t>(hdc)) ? 1 : 0;
}
