#pragma once
// The application object's base: knows the two modes, logs the start, captures
// unhandled errors and gives the system facts of error reports. There is one
// instance (AppInstance), set and cleared by TVarnell.
#include "platform/Exceptions.h"
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TFileLogAppender;

class TApp : public TObject {
public:
    TApp();
    ~TApp() override;
    TApp(const TApp &) = delete;
    TApp &operator=(const TApp &) = delete;

    bool GUIMode = false;
    // The error-level appender on exception.log; present only during the interactive run.
    std::unique_ptr<TFileLogAppender> ErrorLogAppender;
    // The executable's file name with the first ".exe" removed (case-sensitive).
    QString AppName;
    // The process exit code the run leaves: 0 only when it succeeded.
    int ExitCode = 0;

    // True when the process has at least one command-line parameter.
    virtual bool IsCommandLineMode();
    // The application object; raises "TApp not create." when there is none.
    static TApp *Instance();
    // Logs the start and runs one mode; gives the process exit code.
    virtual int Run();
    virtual void RunCommandLine();
    virtual void RunGUI();
    // OS description, system language and decimal separator, one per line.
    virtual QString GetSystemInfo();

    // The application object exists and runs the interactive mode.
    static bool IsGUIMode();
    // The handler for exceptions that reach the event loop.
    void HandleException(TObject *sender, const Exception &e);
    // An exception that reached the event loop: to the application object's
    // handler, or to the error report when there is no application object.
    static void HandleUnhandledException(const Exception &e);
    void ReportError(const QString &text);
    void AddErrorLogAppender();
    void BeginErrorCapture();
    void EndErrorCapture();
    void StartUpdateCheck();

    // Mode choice from a process's arguments (the first is the program).
    static bool HasCommandLineParameters(const QStringList &arguments);
    static QString AppNameFromPath(const QString &executablePath);
    // The folder name of exception.log for an application name: the product
    // folder when the name is the product's in any letter case.
    static QString ExceptionLogFolderName(const QString &appName);
};

// The one application object, or nullptr.
extern TApp *AppInstance;
