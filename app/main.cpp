#include "app/frmUnzip.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvex"));
    // Message boxes have no caption of their own: the window system shows this one.
    QApplication::setApplicationDisplayName(QStringLiteral("Corvex"));
    frmUnzip w;
    w.show();
    return app.exec();
}
