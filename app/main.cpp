#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvex"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvex"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Unzip Tester"));
    w.show();
    return app.exec();
}
