/*
 * Installs a question callback on TSSHConnection that shows a modal OK/Cancel box, with Cancel as
 * the default, and answers true only for OK.
 */
#include "ui/logon/USSHHostKeyQuestion.h"

#include "db/USSHConnection.h"
#include "gui/UPromptService.h"

void InstallSSHHostKeyQuestion()
{
    TSSHConnection::SetHostKeyQuestion([](const QString &text) {
        return Prompt()->Question(nullptr, QStringLiteral("Confirm"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                  QMessageBox::Cancel)
            == QMessageBox::Ok;
    });
}
