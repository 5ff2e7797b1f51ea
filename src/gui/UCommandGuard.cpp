/*
 * Keeps one process-wide command error handler. When none is installed, command failures are shown
 * in prompt-service message boxes; refusals always are.
 */
#include "gui/UCommandGuard.h"

#include "gui/UPromptService.h"

#include <QApplication>

namespace {
TCommandErrorHandler &handler()
{
    static TCommandErrorHandler installed;
    return installed;
}
}

void SetCommandErrorHandler(TCommandErrorHandler h)
{
    handler() = std::move(h);
}

void ReportCommandError(const QString &title, const QString &message)
{
    const QString caption = title.isEmpty() ? QStringLiteral("Error") : title;
    // An empty std::function tests false, so installing an empty one brings back the default error
    // box.
    if (handler()) {
        handler()(caption, message);
        return;
    }
    Prompt()->Message(QApplication::activeWindow(), TPromptKind::Error, caption, message);
}

void TellCommandRefusal(const QString &title, const QString &message)
{
    Prompt()->Message(QApplication::activeWindow(), TPromptKind::Warning,
                      title.isEmpty() ? QStringLiteral("Quorvane") : title, message);
}
