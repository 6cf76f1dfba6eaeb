#pragma once
// The list's date column: the user's short date, one blank, then hours and minutes on the
// 24-hour clock with the user's time separator.
#include "common/OleDate.h"

#include <QLocale>
#include <QString>

class ListDateFormat
{
public:
    explicit ListDateFormat(const QLocale& locale = QLocale());

    QString Text(OleDate dDate) const;

private:
    QLocale m_locale;
    QString m_sDateFormat;
    QString m_sTimeFormat;
};
