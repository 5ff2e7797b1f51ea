/*
 * Routes command errors in the window program to the log and to an error box over whichever window
 * is active.
 */
#include "ui/UCommandErrorHandler.h"

#include "platform/gui/UCommandGuard.h"
#include "platform/gui/UPromptService.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"

#include <QApplication>

void InstallCommandErrorHandler()
{
    SetCommandErrorHandler([](const QString &title, const QString &message) {
        TLog::GlobalLogger()->LogError(message);
        TExceptionStat::ClearErrors();
        Prompt()->Message(QApplication::activeWindow(), TPromptKind::Error, title, message);
    });
}
