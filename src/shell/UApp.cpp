#include "shell/UApp.h"
#include "shell/UExceptionReport.h"
#include "shell/UExceptionStat.h"
#include "shell/UFileLogAppender.h"
#include "shell/ULog.h"
#include "shell/UNotifyUpdate.h"
#include "shell/USystemUtil.h"
#include "shell/UVersionUtil.h"

#include <QCoreApplication>
#include <QFileInfo>

TApp *AppInstance = nullptr;

TApp::TApp() : AppName(AppNameFromPath(GetAppFileName()))
{
    // Exceptions reaching the event loop are routed to HandleException by
    // HandleUnhandledException, which looks the instance up.
}

TApp::~TApp() = default;

QString TApp::AppNameFromPath(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype at = name.indexOf(QStringLiteral(".exe"));
    if (at >= 0)
        name.remove(at, 4);
    return name;
}

QString TApp::ExceptionLogFolderName(const QString &appName)
{
    // On a case-sensitive file system "quorvane" would otherwise log where the
    // main window's "Open Exception File" never looks.
    if (appName.compare(QStringLiteral("Quorvane"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Quorvane");
    return appName;
}

bool TApp::HasCommandLineParameters(const QStringList &arguments)
{
    return arguments.size() > 1;
}

bool TApp::IsCommandLineMode()
{
    return HasCommandLineParameters(QCoreApplication::arguments());
}

TApp *TApp::Instance()
{
    if (!AppInstance)
        throw Exception(QStringLiteral("TApp not create."));
    return AppInstance;
}

bool TApp::IsGUIMode()
{
    return AppInstance && AppInstance->GUIMode;
}

int TApp::Run()
{
    TLog::GlobalLogger()->LogDebug(QStringLiteral("Start ") + AppName);
    if (IsCommandLineMode()) {
        try {
            RunCommandLine();
        } catch (const Exception &e) {
            // Logged as before, and also told: a failure no one hears of would
            // look like success to the caller of the process.
            TLog::GlobalLogger()->LogDebug(e.message());
            WriteErrorToStderr(e.message());
            if (ExitCode == 0)
                ExitCode = 1;
        }
        return ExitCode;
    }
    StartUpdateCheck();
    GUIMode = true;
    BeginErrorCapture();
    RunGUI();
    EndErrorCapture();
    return ExitCode;
}

void TApp::RunCommandLine() {}

void TApp::RunGUI()
{
    throw EAbstractError();
}

QString TApp::GetSystemInfo()
{
    return GetOSVersionText() + QStringLiteral("\r\nSystem Language: ") + GetSystemLanguage()
        + QStringLiteral("\r\nSystem Decimal Separator: ") + GetDecimalSeparator();
}

void TApp::HandleException(TObject *, const Exception &e)
{
    TLog::GlobalLogger()->LogError(e.message());
    ReportError(e.message());
    TExceptionStat::ClearErrors();
}

void TApp::HandleUnhandledException(const Exception &e)
{
    if (AppInstance)
        AppInstance->HandleException(nullptr, e);
    else
        ShowExceptionReport(e.message());
}

void TApp::ReportError(const QString &text)
{
    if (GUIMode)
        ShowExceptionReport(text);
}

void TApp::AddErrorLogAppender()
{
    ErrorLogAppender.reset(TFileLogAppender::CreateForFile(GetExceptionLogFile(ExceptionLogFolderName(AppName))));
    ErrorLogAppender->UseErrorLevel();
    TLog::GlobalLogger()->AddAppender(ErrorLogAppender.get());
}

void TApp::BeginErrorCapture()
{
    AddErrorLogAppender();
    TExceptionStat::BeginCapture();
}

void TApp::EndErrorCapture()
{
    // A freed appender takes itself off "Global".
    ErrorLogAppender.reset();
    TExceptionStat::EndCapture();
}

void TApp::StartUpdateCheck()
{
    NotifyUpdate();
}
