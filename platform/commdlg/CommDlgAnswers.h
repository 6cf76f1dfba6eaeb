#pragma once
// For tests: a dialog function with an answer set hands its record to the answer instead of
// showing a dialog. The answer sees the record exactly as it reached the function, fills it
// as the user's choice would, sets dwExtendedError for a failure, and returns what the
// function returns. An empty answer shows the real dialog again.
#include "platform/commdlg/CommDlg.h"

#include <functional>

namespace commdlg {

template <class Record>
using Answer = std::function<BOOL(Record& record, DWORD& dwExtendedError)>;

void SetOpenFileNameAnswer(Answer<OPENFILENAMEA> fnAnswer);
void SetSaveFileNameAnswer(Answer<OPENFILENAMEA> fnAnswer);
void SetChooseColorAnswer(Answer<CHOOSECOLORA> fnAnswer);
void SetChooseFontAnswer(Answer<CHOOSEFONTA> fnAnswer);
void SetPrintDlgAnswer(Answer<PRINTDLGA> fnAnswer);
void SetPageSetupDlgAnswer(Answer<PAGESETUPDLGA> fnAnswer);

// Clears every answer when it goes out of scope.
class ScopedAnswers
{
public:
    ScopedAnswers() = default;
    ~ScopedAnswers();
    ScopedAnswers(const ScopedAnswers&) = delete;
    ScopedAnswers& operator=(const ScopedAnswers&) = delete;
};

} // namespace commdlg
