#pragma once
// What a dialog hook reaches through GCommonDialog::DialogHook: the event sink of a dialog.
// A result that is an empty QVariant means "no answer".
#include <QVariant>
#include <cstdint>

class GCommonDialogEvents
{
public:
    virtual ~GCommonDialogEvents() = default;
    virtual QVariant InitDialog(intptr_t hDlg) = 0;
    virtual QVariant FileChange(intptr_t hDlg) = 0;
    virtual QVariant FolderChange(intptr_t hDlg) = 0;
    virtual QVariant TypeChange(intptr_t hDlg) = 0;
    // false refuses the chosen file and keeps the dialog open.
    virtual bool ConfirmOK() = 0;
    virtual void DialogClose() = 0;
};
