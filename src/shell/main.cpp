// Entry point: any command-line parameter selects command-line mode, which
// needs no display (a QCoreApplication only); no parameters start the
// interactive program with its main window.
#include "lob/UQuorvane.h"
#include "platform/Exceptions.h"
#include "platform/gui/UGuiApplication.h"
#include "shell/UExceptionReport.h"
#include "ui/UCommandErrorHandler.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UExceptionReportDlg.h"
#include "ui/UMainForm.h"
#include "ui/UNotifyUpdateDlg.h"
#include "ui/USSHHostKeyQuestion.h"
#include "ui/ULobTaskForms.h"
#include "ui/USwitchableDBLogonForm.h"

#include <QCoreApplication>
#include <memory>

static int ProgramMain(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<TGuiApplication>(argc, argv);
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
    }
    try {
        // The application object lives until the run is over.
        const std::unique_ptr<TVarnell> application(TQuorvane::Instance());
        return application->Run();
    } catch (const EAbort &) {
        // Construction was abandoned after its failure was reported.
        return 1;
    } catch (const Exception &e) {
        WriteErrorToStderr(e.message());
        return 1;
    } catch (const std::exception &e) {
        WriteErrorToStderr(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}

int main(int argc, char *argv[])
{
    return ProgramMain(argc, argv);
}
