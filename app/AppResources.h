#pragma once
// The program's own pictures (window icon, the list's fallback image, the password picture)
// live in a resource compiled into this static library; the linker keeps them only when
// something calls this first.
void InitAppResources();

class QIcon;

// The program's icon: the scalable drawing, with the 32-pixel picture where SVG cannot be drawn.
QIcon AppIcon();
