// Window handles are widget WIds; per-window values live in a dynamic property of the widget.
#include "platform/commdlg/CommDlgPrivate.h"

#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <cstring>

namespace commdlg {

QWidget* WidgetFromHandle(HWND hWnd)
{
    const auto id = reinterpret_cast<intptr_t>(hWnd);
    if (id == 0 || id == -1)
        return nullptr;
    return QWidget::find(static_cast<WId>(reinterpret_cast<uintptr_t>(hWnd)));
}

} // namespace commdlg

namespace {
QByteArray WindowLongName(int nIndex)
{
    return QByteArray("crvxWindowLong") + QByteArray::number(nIndex);
}
} // namespace

extern "C" LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong)
{
    QWidget* w = commdlg::WidgetFromHandle(hWnd);
    if (!w)
        return 0;
    const QByteArray sName = WindowLongName(nIndex);
    const LONG lOld = w->property(sName.constData()).toInt();
    w->setProperty(sName.constData(), static_cast<int>(dwNewLong));
    return lOld;
}

extern "C" LONG GetWindowLongA(HWND hWnd, int nIndex)
{
    QWidget* w = commdlg::WidgetFromHandle(hWnd);
    return w ? w->property(WindowLongName(nIndex).constData()).toInt() : 0;
}

extern "C" int lstrlenA(LPCSTR lpString)
{
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}
