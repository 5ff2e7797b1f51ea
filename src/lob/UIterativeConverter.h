#pragma once
// The record loop of every long LOB operation (import, export, merge). The
// subclass opens its source, counts and walks its items; the loop reports
// progress after every item, lets pending events run (so a Stop button is
// honoured), counts and reports failing items without stopping, and never
// converts more items than it counted.
#include "lob/UConvertStatus.h"
#include "platform/TObject.h"

#include <QString>
#include <exception>
#include <memory>

class TIterativeConverter : public TObject {
public:
    // Errors of one run that reach the global log; every error reaches the outputer.
    static constexpr int MaxLoggedErrors = 5;

    TIterativeConverter();
    ~TIterativeConverter() override;
    TIterativeConverter(const TIterativeConverter &) = delete;
    TIterativeConverter &operator=(const TIterativeConverter &) = delete;

    // Init, BeforeConvert, the loop, AfterConvert; Cleanup always. True when
    // the run completed or was stopped; an error outside an item travels on.
    // False when a failure that no later item can escape (IsRunFatal) stopped
    // the loop: the run then ends at once with one message line naming the
    // failure and what is really kept, and the finish event still fires.
    bool Execute();
    // Ends the run before the next item.
    void Stop();
    bool StopRequested() const { return m_stopRequested; }
    // The file the run's log is written to (none: empty); the run never writes over it.
    void SetLogFile(const QString &file) { m_logFile = file; }
    const QString &LogFile() const { return m_logFile; }
    TConvertStatus &Status() { return *m_status; }
    const TConvertStatus &Status() const { return *m_status; }
    int LoggedErrorCount() const { return m_loggedErrorCount; }

protected:
    virtual void Init() {}
    // Subclasses that prepare more call this last: it counts and starts the status.
    virtual void BeforeConvert();
    // Subclasses that tidy up call this last: it fires the finish event.
    virtual void AfterConvert();
    // Releases what Init opened; runs after every run, also a failed one.
    virtual void Cleanup() {}
    virtual bool HasNext();
    virtual void Next();
    // Converts the current item; catches its errors and reports them through HandleError.
    virtual void ConvertOneRecord();
    virtual bool IsTotalUnknown() const;
    // Sets Status().TotalCount (-1 when the total is not known).
    virtual void CountTotal();
    // 1-based number of the current item.
    virtual int GetRecordNo() const;

    void ConvertRecords();
    bool ShouldStop() const;
    // The loop ends once the count is reached.
    virtual bool IsTotalReached() const;
    void DoAfterConvertOneRecord();
    void UpdateProcessedCount();
    // Reports one failed item: ErrorLog := item text CR LF message, the error
    // event, and the global log for the first five of a run. The caller has
    // already counted it in ErrorCount.
    void HandleError(const QString &itemText, const QString &message);
    void HandleError(const QString &itemText, const std::exception &error);
    void LogFirstErrors(const QString &message);
    // The message of any error the loop may meet.
    static QString MessageOf(const std::exception &error);
    // After a failure that stops the run: keeps what can still be kept, sets
    // Status().ProcessedCount to the items really stored or written and
    // returns the rest of the stop line (" <n> records are stored; ...").
    virtual QString SettleAfterFatal();

private:
    void StopOnFatal(const QString &message);

    bool m_stopRequested = false;
    bool m_fatalStopped = false;
    std::unique_ptr<TConvertStatus> m_status;
    QString m_logFile;
    int m_loggedErrorCount = 0;
};
