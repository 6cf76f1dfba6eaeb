#pragma once
// Top-level windows on the screen they open on. Sizes from the forms are whole-window sizes,
// frame included, and a window must fit the screen, also at a large scale factor.
#include <QSize>

class QWidget;

// Once pWindow is shown, keeps it within the available area of its screen (moved in, made
// smaller only where it is larger than the area). With an outer size, that size is given to
// the whole window, frame included, as soon as the window system has told the frame; until
// then the inner area has it. Call before the window is shown; the helper lives as a child of
// the window and goes when it has done its work.
void FitWindow(QWidget* pWindow, QSize outerSize = QSize());

// Moves (and where it must, shrinks) a shown top-level window into its screen's available
// area, frame included.
void KeepOnScreen(QWidget* pWindow);
