// The system colours come from the application's palette, the nearest thing this desktop has.
#include "platform/commdlg/CommDlg.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
struct Role {
    QPalette::ColorGroup eGroup;
    QPalette::ColorRole eRole;
};

constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup I = QPalette::Inactive;
constexpr QPalette::ColorGroup D = QPalette::Disabled;

// Index by index from COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30).
constexpr Role kRoles[] = {
    {A, QPalette::Mid},             // 0 scroll bar
    {A, QPalette::Shadow},          // 1 desktop
    {A, QPalette::Highlight},       // 2 active caption
    {I, QPalette::Window},          // 3 inactive caption
    {A, QPalette::Window},          // 4 menu
    {A, QPalette::Base},            // 5 window
    {A, QPalette::Shadow},          // 6 window frame
    {A, QPalette::WindowText},      // 7 menu text
    {A, QPalette::Text},            // 8 window text
    {A, QPalette::HighlightedText}, // 9 caption text
    {A, QPalette::Window},          // 10 active border
    {I, QPalette::Window},          // 11 inactive border
    {A, QPalette::Dark},            // 12 application workspace
    {A, QPalette::Highlight},       // 13 highlight
    {A, QPalette::HighlightedText}, // 14 highlighted text
    {A, QPalette::Button},          // 15 button face
    {A, QPalette::Dark},            // 16 button shadow
    {D, QPalette::Text},            // 17 grey text
    {A, QPalette::ButtonText},      // 18 button text
    {I, QPalette::WindowText},      // 19 inactive caption text
    {A, QPalette::Light},           // 20 button highlight
    {A, QPalette::Shadow},          // 21 3-D dark shadow
    {A, QPalette::Midlight},        // 22 3-D light
    {A, QPalette::ToolTipText},     // 23 tooltip text
    {A, QPalette::ToolTipBase},     // 24 tooltip background
    {A, QPalette::Window},          // 25 (unused)
    {A, QPalette::Link},            // 26 hot-tracked item
    {A, QPalette::Highlight},       // 27 active caption gradient
    {I, QPalette::Window},          // 28 inactive caption gradient
    {A, QPalette::Highlight},       // 29 highlighted menu item
    {A, QPalette::Window},          // 30 menu bar
};
} // namespace

extern "C" DWORD GetSysColor(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(std::size(kRoles)))
        return 0;
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                             ? QGuiApplication::palette()
                             : QPalette();
    const QColor c = pal.color(kRoles[nIndex].eGroup, kRoles[nIndex].eRole);
    return static_cast<DWORD>(c.red()) | (static_cast<DWORD>(c.green()) << 8)
           | (static_cast<DWORD>(c.blue()) << 16);
}
