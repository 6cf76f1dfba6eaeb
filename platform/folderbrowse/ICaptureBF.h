#pragma once
// The host side of a hosted folder browse. A window that wants the folder tree inside one of
// its own windows implements this and passes itself to tarnFolderBrowse::CaptureBrowse.
//
// The component calls, in this order:
//   SetCaptureBrowseForFolder(&browse)   the browse object that drives this browse
//   CapturehWnd()                        the window the tree is placed into (the host shows
//                                        itself here if it is not yet visible)
//   SelectionChanged(sPath)              once for the starting folder and for every later
//                                        selection, whether made by the user or by the host
//   Unload()                             the user asked to leave (Esc in the tree); the host
//                                        closes and ends the capture with EndCapture()
// All calls run on the user-interface thread, nested inside CaptureBrowse.
#include <QString>
#include <QtGui/qwindowdefs.h>

class tarnFolderBrowse;

class ICaptureBF
{
public:
    virtual ~ICaptureBF() = default;

    // A window handle as QWidget::winId() gives it; the component finds the widget with
    // QWidget::find. 0 or an unknown handle makes the component ask the host to Unload.
    virtual WId CapturehWnd() = 0;
    virtual void SelectionChanged(const QString& sPath) = 0;
    // The browse object is owned by whoever called CaptureBrowse; it stays valid until the
    // host has called its EndCapture. nullptr is never passed by the component.
    virtual void SetCaptureBrowseForFolder(tarnFolderBrowse* oBrowse) = 0;
    virtual void Unload() = 0;

protected:
    ICaptureBF() = default;
    ICaptureBF(const ICaptureBF&) = default;
    ICaptureBF& operator=(const ICaptureBF&) = default;
};
