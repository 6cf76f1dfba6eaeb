#include "app/frmUnzip.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Windows without a caption of their own (message boxes) are titled with the application's
    // name by the window system. No display name is set: Qt would append it to every title,
    // "Unzip Tester" included.
    QApplication::setApplicationName(QStringLiteral("Corvex"));
    frmUnzip w;
    w.show();
    return app.exec();
}
