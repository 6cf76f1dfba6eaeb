#pragma once
// The application's printer object: the settings a print or page-setup dialog hands back
// (copies, orientation, paper size, print quality) and a device context for the printer.
// Setters refuse values a printer cannot take with error 380 "Invalid property value"; they
// are virtual so that another printer (or a test) can refuse differently.
#include <cstdint>

class cPrinter
{
public:
    cPrinter() = default;
    virtual ~cPrinter();
    cPrinter(const cPrinter&) = delete;
    cPrinter& operator=(const cPrinter&) = delete;

    virtual int16_t Copies() const { return m_iCopies; }
    virtual void SetCopies(int16_t iCopies);             // 1 or more
    virtual int16_t Orientation() const { return m_iOrientation; }
    virtual void SetOrientation(int16_t iOrientation);   // 1 portrait, 2 landscape
    virtual int16_t PaperSize() const { return m_iPaperSize; }
    virtual void SetPaperSize(int16_t iPaperSize);       // a DMPAPER_ number, 1 or more
    virtual int16_t PrintQuality() const { return m_iPrintQuality; }
    virtual void SetPrintQuality(int16_t iPrintQuality); // -4 (high) to -1 (draft), or dots per inch

    // A device context for this printer with the current settings, created on first use and
    // released with the object. 0 when no printer device can be made.
    int32_t hDC();

private:
    void ReleaseDC();

    int16_t m_iCopies = 1;
    int16_t m_iOrientation = 1;
    int16_t m_iPaperSize = 9; // A4
    int16_t m_iPrintQuality = -4;
    int32_t m_hDC = 0;
};

// The application's current printer.
cPrinter& CurrentPrinter();
