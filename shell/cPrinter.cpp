#include "shell/cPrinter.h"

#include "common/CorvexError.h"
#include "platform/commdlg/CommDlg.h"

#include <QCoreApplication>

namespace {
constexpr int32_t kErrInvalidPropertyValue = 380;

[[noreturn]] void RaiseInvalidValue()
{
    throw CorvexError(kErrInvalidPropertyValue, ExecutableBaseName(), QCoreApplication::translate("RuntimeErrors", "Invalid property value"));
}
} // namespace

cPrinter::~cPrinter()
{
    ReleaseDC();
}

void cPrinter::SetCopies(int16_t iCopies)
{
    if (iCopies < 1)
        RaiseInvalidValue();
    m_iCopies = iCopies;
    ReleaseDC();
}

void cPrinter::SetOrientation(int16_t iOrientation)
{
    if (iOrientation != DMORIENT_PORTRAIT && iOrientation != DMORIENT_LANDSCAPE)
        RaiseInvalidValue();
    m_iOrientation = iOrientation;
    ReleaseDC();
}

void cPrinter::SetPaperSize(int16_t iPaperSize)
{
    if (iPaperSize < 1)
        RaiseInvalidValue();
    m_iPaperSize = iPaperSize;
    ReleaseDC();
}

void cPrinter::SetPrintQuality(int16_t iPrintQuality)
{
    if (iPrintQuality == 0 || iPrintQuality < DMRES_HIGH)
        RaiseInvalidValue();
    m_iPrintQuality = iPrintQuality;
    ReleaseDC();
}

int32_t cPrinter::hDC()
{
    if (!m_hDC) {
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_COPIES | DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
        dm.dmCopies = m_iCopies;
        dm.dmOrientation = m_iOrientation;
        dm.dmPaperSize = m_iPaperSize;
        dm.dmPrintQuality = m_iPrintQuality;
        m_hDC = static_cast<int32_t>(reinterpret_cast<intptr_t>(CreateDCA(nullptr, nullptr, nullptr, &dm)));
    }
    return m_hDC;
}

// A settings change makes a new device context on the next read, as a printer's does.
void cPrinter::ReleaseDC()
{
    if (m_hDC)
        DeleteDC(reinterpret_cast<HDC>(static_cast<intptr_t>(m_hDC)));
    m_hDC = 0;
}

// The application's printer lives as long as the process; it is not torn down at exit, when
// the window system may already be gone.
cPrinter& CurrentPrinter()
{
    static cPrinter* pPrinter = new cPrinter;
    return *pPrinter;
}
