/*
 * Routes any exception thrown while an event is delivered to handle(). A std::exception or an
 * unknown throw is wrapped in an Exception first. EAbort is dropped, and every other one goes to
 * the application instance or, before one exists, to the plain report.
 */
#include "platform/gui/UGuiApplication.h"
#include "platform/Exceptions.h"
#include "shell/UApp.h"
#include "shell/UExceptionReport.h"

TGuiApplication::TGuiApplication(int &argc, char **argv) : QApplication(argc, argv) {}

namespace {
void handle(const Exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return; // the silent abort is not reported
    if (AppInstance)
        AppInstance->HandleException(nullptr, e);
    else
        ShowExceptionReport(e.message());
}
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
    // Reached only after a catch, so the event counts as not handled.
    return false;
}
