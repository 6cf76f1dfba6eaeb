#pragma once
// Shared inside the common-dialog library: the per-thread extended error, the test answers
// and the owner lookup.
#include "platform/commdlg/CommDlgAnswers.h"

class QWidget;

namespace commdlg {

void SetLastDialogError(DWORD dwError);

const Answer<OPENFILENAMEA>& OpenFileNameAnswer();
const Answer<OPENFILENAMEA>& SaveFileNameAnswer();
const Answer<CHOOSECOLORA>& ChooseColorAnswer();
const Answer<CHOOSEFONTA>& ChooseFontAnswer();
const Answer<PRINTDLGA>& PrintDlgAnswer();
const Answer<PAGESETUPDLGA>& PageSetupDlgAnswer();

// Runs a dialog function's body: a set answer takes the dialog's place; the extended error
// is set from what happened (0 on success and cancel).
template <class Record, class Show>
BOOL RunDialog(const Answer<Record>& fnAnswer, Record* pRecord, Show fnShow)
{
    DWORD dwError = 0;
    BOOL bResult = 0;
    if (!pRecord)
        dwError = CDERR_INITIALIZATION;
    else if (pRecord->lStructSize != sizeof(Record))
        dwError = CDERR_STRUCTSIZE;
    else if (fnAnswer)
        bResult = fnAnswer(*pRecord, dwError);
    else
        bResult = fnShow(*pRecord, dwError);
    if (bResult)
        dwError = 0;
    SetLastDialogError(dwError);
    return bResult;
}

// These dialogs install no hook procedure and load no template: a record asking for one is
// refused with the matching error.
inline bool RefusesHookOrTemplate(DWORD dwFlags, DWORD dwHookBits, DWORD dwTemplateBits, DWORD& dwError)
{
    if (dwFlags & dwHookBits)
        dwError = CDERR_NOHOOK;
    else if (dwFlags & dwTemplateBits)
        dwError = CDERR_NOTEMPLATE;
    else
        return false;
    return true;
}

// The widget behind a window handle; null for 0, -1 and handles of no widget.
QWidget* WidgetFromHandle(HWND hWnd);

} // namespace commdlg
