#pragma once
// Every slot that runs a user command runs inside the guard: our exceptions
// and std::exception stop there and go to the error handler, so none crosses
// the event loop. A silent abort (EAbort) is dropped. The default handler shows
// the message in an error box through the prompt service; the interactive
// program installs one that also logs it (InstallCommandErrorHandler). A
// refusal (ERefusal) is no error: it is told in a warning box, whatever the handler.
#include "platform/Exceptions.h"

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

using TCommandErrorHandler = std::function<void(const QString &title, const QString &message)>;

// Installs the handler (an empty function restores the default one).
void SetCommandErrorHandler(TCommandErrorHandler handler);
// Hands a failure to the installed handler; an empty title reads "Error".
void ReportCommandError(const QString &title, const QString &message);
// Tells a refusal in a warning box; an empty title reads "Quorvane".
void TellCommandRefusal(const QString &title, const QString &message);

// Runs the command; false when it failed (the failure was reported).
template <class F>
bool Guard(F &&command, const QString &title = QString())
{
    try {
        std::forward<F>(command)();
        return true;
    } catch (const EAbort &) {
    } catch (const ERefusal &e) {
        TellCommandRefusal(title, e.message());
    } catch (const Exception &e) {
        ReportCommandError(title, e.message());
    } catch (const std::exception &e) {
        ReportCommandError(title, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// connect() whose slot runs inside the guard.
template <class Sender, class Signal, class F>
QMetaObject::Connection GuardedConnect(Sender *sender, Signal signal, const QObject *context, F command,
                                       const QString &title = QString())
{
    return QObject::connect(sender, signal, context,
                            [command = std::move(command), title](auto &&...) { Guard(command, title); });
}
