// The interactive program's start: a module of its own with the window
// floor, which the program loads only when it starts without parameters, so a
// command-line run never loads the window libraries.
#include "platform/gui/UGuiApplication.h"
#include "shell/UApp.h"
#include "ui/UCommandErrorHandler.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UExceptionReportDlg.h"
#include "ui/UMainForm.h"
#include "ui/UNotifyUpdateDlg.h"
#include "ui/USSHHostKeyQuestion.h"
#include "ui/ULobTaskForms.h"
#include "ui/USwitchableDBLogonForm.h"
#include "lob/UVarnell.h"

#include <memory>

// Makes the window application object and installs what only the windows
// provide; the caller owns the object and runs the program.
extern "C" Q_DECL_EXPORT QCoreApplication *QvStartInteractive(int *argc, char **argv)
{
    auto app = std::make_unique<TGuiApplication>(*argc, argv);
    TGuiApplication::SetExceptionHandler(&TApp::HandleUnhandledException);
    TVarnell::SetGUIRunner(&RunMainForm);
    // Only here can somebody confirm an unknown SSH host key.
    InstallSSHHostKeyQuestion();
    InstallLogonWindow();
    InstallCommandErrorHandler();
    InstallExceptionReport();
    RegisterCreateTableDlg();
    InstallNotifyUpdate();
    // The task forms behind the main window's commands, with their dialogs.
    LobTaskForms::Install();
    return app.release();
}
