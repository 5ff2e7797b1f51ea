#include "platform/gui/UCommandGuard.h"

#include "platform/gui/UPromptService.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"

#include <QApplication>

namespace {
TCommandErrorHandler &handler()
{
    static TCommandErrorHandler installed;
    return installed;
}
}

void SetCommandErrorHandler(TCommandErrorHandler h) { handler() = std::move(h); }

void ReportCommandError(const QString &title, const QString &message)
{
    const QString caption = title.isEmpty() ? QStringLiteral("Error") : title;
    if (handler()) {
        handler()(caption, message);
        return;
    }
    // As the application's handler does: logged (exception.log in the
    // interactive program), shown, and not reported again by a later run.
    TLog::GlobalLogger()->LogError(message);
    TExceptionStat::ClearErrors();
    Prompt()->Message(QApplication::activeWindow(), TPromptKind::Error, caption, message);
}
