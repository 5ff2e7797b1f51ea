// Entry point: any command-line parameter selects command-line mode, which
// needs no display; no parameters start the interactive program.
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        std::fprintf(stdout, "Quorvane %s\n", QV_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quorvane"));
    w.show();
    return app.exec();
}
