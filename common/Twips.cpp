#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
constexpr double kTwipsPerInch = 1440.0;

const QScreen* Screen()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                        : nullptr;
}

double DpiX() { const QScreen* s = Screen(); return s ? s->logicalDotsPerInchX() : 96.0; }
double DpiY() { const QScreen* s = Screen(); return s ? s->logicalDotsPerInchY() : 96.0; }
} // namespace

int TwipsToPixelsX(int iTwips) { return static_cast<int>(std::lround(iTwips * DpiX() / kTwipsPerInch)); }
int TwipsToPixelsY(int iTwips) { return static_cast<int>(std::lround(iTwips * DpiY() / kTwipsPerInch)); }
int PixelsToTwipsX(int iPixels) { return static_cast<int>(std::lround(iPixels * kTwipsPerInch / DpiX())); }
int PixelsToTwipsY(int iPixels) { return static_cast<int>(std::lround(iPixels * kTwipsPerInch / DpiY())); }

QRect TwipsRect(int iLeft, int iTop, int iWidth, int iHeight)
{
    return QRect(TwipsToPixelsX(iLeft), TwipsToPixelsY(iTop), TwipsToPixelsX(iWidth), TwipsToPixelsY(iHeight));
}

int ScaledPixels(int iPixelsAt96)
{
    return static_cast<int>(std::lround(iPixelsAt96 * DpiX() / 96.0));
}
