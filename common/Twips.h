#pragma once
// Window positions and sizes are given in twips (1440 to the inch); they become pixels at the
// screen's logical DPI (15 twips a pixel at 96 DPI).
#include <QRect>

int TwipsToPixelsX(int iTwips);
int TwipsToPixelsY(int iTwips);
int PixelsToTwipsX(int iPixels);
int PixelsToTwipsY(int iPixels);
QRect TwipsRect(int iLeft, int iTop, int iWidth, int iHeight);

// Column widths and other values given in pixels at 96 DPI, scaled to the screen.
int ScaledPixels(int iPixelsAt96);
