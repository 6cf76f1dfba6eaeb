#pragma once
// Icon handles and Qt images: how the handle table's icons are made from and turned into
// pixels, for the image lists and views that draw them.
#include "platform/shellinfo/ShellInfo.h"

#include <QImage>

// A new icon handle holding a copy of image; null for a null image or when the process
// already holds kMaxIconHandles live icons. Free it with DestroyIcon.
HICON CreateIconFromImage(const QImage& image);

// The pixels of a live icon; a null image for a handle that is not live.
QImage ImageFromIcon(HICON hIcon);

// Live icons a process may hold at once, like the system's per-process handle quota; it
// keeps a leak from growing without bound.
constexpr int kMaxIconHandles = 10000;
