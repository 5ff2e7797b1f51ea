// Entry point: any command-line parameter selects command-line mode, which
// needs no display (a QCoreApplication only); no parameters start the
// interactive program with its main window. The windows live in a module of
// their own, loaded only for the interactive program: a command-line run
// starts without the window libraries.
#include "lob/UQuorvane.h"
#include "platform/Exceptions.h"
#include "shell/UExceptionReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <memory>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace {

// Beside the program itself, wherever it was started from.
QString WindowModulePath()
{
    const QString name = QStringLiteral(QV_WINDOW_MODULE);
#ifdef Q_OS_LINUX
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!program.isEmpty())
        return QFileInfo(program).dir().filePath(name);
#endif
    return name; // the system's search for a module starts at the program's folder
}

// The window application object with the windows' services installed; the
// failure names the module and the system's reason.
std::unique_ptr<QCoreApplication> StartInteractive(int &argc, char **argv)
{
    using TStart = QCoreApplication *(*)(int *, char **);
    QLibrary module(WindowModulePath());
    if (!module.load())
        throw Exception(QStringLiteral("The windows cannot be started: ") + module.errorString());
    const auto start = reinterpret_cast<TStart>(module.resolve("QvStartInteractive"));
    if (!start)
        throw Exception(QStringLiteral("The windows cannot be started: ") + module.errorString());
    // The module stays loaded until the process ends.
    return std::unique_ptr<QCoreApplication>(start(&argc, argv));
}

int ProgramMain(int argc, char *argv[])
{
    try {
        std::unique_ptr<QCoreApplication> app =
            argc > 1 ? std::make_unique<QCoreApplication>(argc, argv) : StartInteractive(argc, argv);
        // The application object lives until the run is over.
        const std::unique_ptr<TVarnell> application(TQuorvane::Instance());
        return application->Run();
    } catch (const EAbort &) {
        // Construction was abandoned after its failure was reported.
        return 1;
    } catch (const Exception &e) {
        WriteErrorToStderr(e.message());
        return 1;
    } catch (const std::exception &e) {
        WriteErrorToStderr(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}

}

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // A file past the size limit (ulimit -f) or a pipe whose reader has gone
    // fails that one write with its reason, instead of killing the program
    // with a part of a file left and nothing logged.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return ProgramMain(argc, argv);
}
