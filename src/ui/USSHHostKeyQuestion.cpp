/*
 * Installs the SSH host key question as a modal OK/Cancel box over the active window. Only OK
 * accepts, and Cancel is the default button, so pressing Enter refuses the key.
 */
#include "ui/USSHHostKeyQuestion.h"

#include "db/USSHConnection.h"

#include <QApplication>
#include <QMessageBox>

void InstallSSHHostKeyQuestion()
{
    TSSHConnection::SetHostKeyQuestion([](const QString &text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                        QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    });
}
