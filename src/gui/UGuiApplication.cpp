/*
 * Turns any exception that escapes event delivery into a report instead of letting it leave the
 * event loop. notify wraps Qt's dispatch, converts standard and unknown exceptions into Exception,
 * and passes each one to a single process-wide handler set by SetExceptionHandler. When no handler
 * is set, it passes the message to qCritical.
 */
#include "gui/UGuiApplication.h"

#include "gui/UTextInputGuard.h"

#include <QtGlobal>

TGuiApplication::TGuiApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallTextInputGuard();
}

namespace {
TGuiApplication::TExceptionHandler &exceptionHandler()
{
    static TGuiApplication::TExceptionHandler handler;
    return handler;
}

void handle(const Exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return; // the silent abort is not reported
    if (exceptionHandler())
        exceptionHandler()(e);
    else
        qCritical("%s", qUtf8Printable(e.message()));
}
}

void TGuiApplication::SetExceptionHandler(TExceptionHandler handler)
{
    exceptionHandler() = std::move(handler);
}

bool TGuiApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        handle(e);
    } catch (const std::exception &e) {
        handle(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        handle(Exception(QStringLiteral("Unknown error")));
    }
    // Reached only after a caught exception, so the event counts as not handled.
    return false;
}
