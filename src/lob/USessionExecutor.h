#pragma once
// Runs one task through one converter and one outputer; the task forms and
// the command line use the same executors.
#include "platform/TObject.h"

#include <QString>

class TTaskSession;
class TOutputer;
class TConvertStatus;
class TIterativeConverter;

class TSessionExecutor : public TObject {
public:
    ~TSessionExecutor() override = default;

    virtual void SetSession(TTaskSession *session) { m_session = session; }
    // True when the run ended normally (completed or stopped); False when the
    // converter's run raised or was stopped by a failure no later item could
    // escape; its message then went to the outputer (see FailureMessage).
    virtual bool Execute() = 0;
    virtual void Stop() = 0;
    // The counts of the latest run (owned by the converter).
    virtual const TConvertStatus *Status() const = 0;

    void SetOutputer(TOutputer *outputer) { m_outputer = outputer; }
    TTaskSession *Session() const { return m_session; }
    TOutputer *Outputer() const { return m_outputer; }
    // Why the latest run failed; empty after a run that ended normally.
    const QString &FailureMessage() const { return m_failureMessage; }

protected:
    // Binds the outputer to the converter's status and runs it. A failing run
    // goes to the outputer and, as "In <executorName>.Execute, <message>", to
    // the global log; then errors are reported with reportText.
    bool RunConverter(TIterativeConverter &converter, const QString &executorName, const QString &reportText);

private:
    TTaskSession *m_session = nullptr;
    TOutputer *m_outputer = nullptr;
    QString m_failureMessage;
};
