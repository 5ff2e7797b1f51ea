#pragma once
// The command-line run: reads name=value parameters, opens the log file on the
// "cmdline" logger and runs the subclass's Process. Its outcome is the
// process exit code.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TSessionObjectFactory;
class TLogger;
class TFileLogAppender;
class TLogAppender;

// Exit codes of a command-line run.
enum TCmdLineExitCode {
    ecCompleted = 0,           // ran, every record converted
    ecFailed = 1,              // could not run: parameters, task file, logon, SQL, the converter's run
    ecCompletedWithErrors = 2, // ran to the end, some records failed
};

class TCmdLineProcessor : public TObject {
public:
    TCmdLineProcessor();
    ~TCmdLineProcessor() override;

    // The whole run. False when the parameters cannot be read or Process
    // raised; otherwise Process's result.
    bool Execute();
    // Execute with parameters other than the process's own (tests, embedding).
    bool Execute(const QStringList &arguments);

    virtual bool Process();
    bool CanRun() { return true; }
    bool ParseParams(const QStringList &arguments);
    void SetSessionFactory(TSessionObjectFactory *factory) { m_sessionFactory = factory; }

    const QStringList &Params() const { return m_params; }
    const QString &LogFile() const { return m_logFile; }
    TSessionObjectFactory *SessionFactory() const { return m_sessionFactory; }
    TLogger *Logger() const { return m_logger; }

    // 0, 1 or 2 (TCmdLineExitCode) after Execute.
    int ExitCode() const { return m_exitCode; }

    // The value of the first parameter of that name (case-insensitive).
    QString ParamValue(const QString &name) const;

protected:
    // Marks the run as not able to run (exit code 1).
    void SetFailed() { m_exitCode = ecFailed; }
    // Records that some items failed (exit code 2 unless the run failed).
    void SetItemErrors()
    {
        if (m_exitCode == ecCompleted)
            m_exitCode = ecCompletedWithErrors;
    }

private:
    void ReportLogFailure(const QString &message, const QString &lostLine);

    QStringList m_params;
    QString m_logFile;
    TSessionObjectFactory *m_sessionFactory = nullptr;
    TLogger *m_logger = nullptr;
    std::unique_ptr<TFileLogAppender> m_logAppender;
    // Without a log file, error lines go to standard error, so a failing run
    // is never silent.
    std::unique_ptr<TLogAppender> m_errorAppender;
    // With a log file, Qt's own messages go to the logs instead of standard error.
    bool m_routesQtMessages = false;
    int m_exitCode = ecCompleted;
};
