#pragma once
// What a printer device context stands for here: a QPrinter with the chosen settings.
#include "platform/commdlg/CommDlg.h"

#include <QString>
#include <memory>

class QPrinter;

namespace commdlg {

// A new device context owning pPrinter, released with DeleteDC.
HDC NewPrinterDC(std::unique_ptr<QPrinter> pPrinter);
// The printer behind a live device context; null for any other handle.
QPrinter* PrinterFromDC(HDC hdc);

// Device modes and names as the print records carry them.
DEVMODEA DevModeFromPrinter(const QPrinter& printer);
void ApplyDevMode(QPrinter& printer, const DEVMODEA& dm);
HGLOBAL NewDevModeHandle(const DEVMODEA& dm);
HGLOBAL NewDevNamesHandle(const QPrinter& printer);
bool ReadDevModeHandle(HGLOBAL hDevMode, DEVMODEA& dm);
// The device name a DEVNAMES handle holds; "" when there is none.
QString DeviceNameFromHandle(HGLOBAL hDevNames);

} // namespace commdlg
