/*
 * Installs a command error callback that ignores its first argument and handles only the message:
 * it logs it, reports it, then clears the errors.
 */
#include "ui/dialogs/UCommandErrorHandler.h"

#include "gui/UCommandGuard.h"
#include "shell/UExceptionReport.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"

void InstallCommandErrorHandler()
{
    SetCommandErrorHandler([](const QString &, const QString &message) {
        TLog::GlobalLogger()->LogError(message);
        ShowExceptionReport(message);
        TExceptionStat::ClearErrors();
    });
}
