#include "platform/commdlg/CommDlgPrivate.h"

namespace commdlg {

namespace {
// One slot per dialog kind; the dialogs run on the user-interface thread only.
template <class Record>
Answer<Record>& Slot()
{
    static Answer<Record> fnAnswer;
    return fnAnswer;
}
Answer<OPENFILENAMEA>& SaveSlot()
{
    static Answer<OPENFILENAMEA> fnAnswer;
    return fnAnswer;
}

thread_local DWORD t_dwLastError = 0;
} // namespace

void SetOpenFileNameAnswer(Answer<OPENFILENAMEA> fnAnswer) { Slot<OPENFILENAMEA>() = std::move(fnAnswer); }
void SetSaveFileNameAnswer(Answer<OPENFILENAMEA> fnAnswer) { SaveSlot() = std::move(fnAnswer); }
void SetChooseColorAnswer(Answer<CHOOSECOLORA> fnAnswer) { Slot<CHOOSECOLORA>() = std::move(fnAnswer); }
void SetChooseFontAnswer(Answer<CHOOSEFONTA> fnAnswer) { Slot<CHOOSEFONTA>() = std::move(fnAnswer); }
void SetPrintDlgAnswer(Answer<PRINTDLGA> fnAnswer) { Slot<PRINTDLGA>() = std::move(fnAnswer); }
void SetPageSetupDlgAnswer(Answer<PAGESETUPDLGA> fnAnswer) { Slot<PAGESETUPDLGA>() = std::move(fnAnswer); }

ScopedAnswers::~ScopedAnswers()
{
    SetOpenFileNameAnswer({});
    SetSaveFileNameAnswer({});
    SetChooseColorAnswer({});
    SetChooseFontAnswer({});
    SetPrintDlgAnswer({});
    SetPageSetupDlgAnswer({});
}

const Answer<OPENFILENAMEA>& OpenFileNameAnswer() { return Slot<OPENFILENAMEA>(); }
const Answer<OPENFILENAMEA>& SaveFileNameAnswer() { return SaveSlot(); }
const Answer<CHOOSECOLORA>& ChooseColorAnswer() { return Slot<CHOOSECOLORA>(); }
const Answer<CHOOSEFONTA>& ChooseFontAnswer() { return Slot<CHOOSEFONTA>(); }
const Answer<PRINTDLGA>& PrintDlgAnswer() { return Slot<PRINTDLGA>(); }
const Answer<PAGESETUPDLGA>& PageSetupDlgAnswer() { return Slot<PAGESETUPDLGA>(); }

void SetLastDialogError(DWORD dwError) { t_dwLastError = dwError; }

} // namespace commdlg

extern "C" DWORD CommDlgExtendedError(void)
{
    return commdlg::t_dwLastError;
}
