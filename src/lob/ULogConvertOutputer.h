#pragma once
// Writes a command-line run's failed items and its summary line into the log file.
#include "lob/UConvertOutputer.h"

class TLogger;

class TLogConvertOutputer : public TConvertOutputer {
public:
    // Failed items also go to this logger at error level (not owned; none by
    // default): a run without a log file reports them there.
    void SetErrorLogger(TLogger *logger) { m_errorLogger = logger; }

    void ConvertError(TConvertStatus &sender) override;
    void ConvertMessage(TConvertStatus &sender) override;
    void ConvertStart(TConvertStatus &sender) override;
    void ConvertFinish(TConvertStatus &sender) override;
    void ConvertProgress(TConvertStatus &sender) override;

    // "<n> records    Elapsed: hh:mm:ss", and ".  <e> rows can not convert." when any failed.
    static QString FinishLine(const TConvertStatus &status);

private:
    TLogger *m_errorLogger = nullptr;
};
