// The interactive program's start: a module of its own with the window
// floor, which the program loads only when it starts without parameters, so a
// command-line run never loads the window libraries.
#include "app/UWindowWiring.h"
#include "gui/UGuiApplication.h"
#include "lob/UVarnell.h"
#include "shell/UApp.h"
#include "ui/dialogs/UCommandErrorHandler.h"
#include "ui/dialogs/UExceptionReportDlg.h"
#include "ui/dialogs/UNotifyUpdateDlg.h"
#include "ui/logon/USSHHostKeyQuestion.h"
#include "ui/logon/USwitchableDBLogonForm.h"
#include "ui/mainwindow/UCreateTableDlg.h"
#include "ui/mainwindow/UMainForm.h"
#include "ui/taskforms/ULobTaskFormOpeners.h"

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
    WireWindowFamilies();
    return app.release();
}
