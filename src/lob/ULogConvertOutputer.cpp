/*
 * Turns conversion status events into log-file lines. Errors and messages are written as they
 * arrive, start and progress write nothing, and finish writes one summary line built from the
 * status counts.
 */
#include "lob/ULogConvertOutputer.h"

#include "shell/ULogger.h"
#include "shell/UTimeUtil.h"

void TLogConvertOutputer::ConvertError(TConvertStatus &sender)
{
    Output(sender.ErrorLog);
    // An error is also sent to the optional error logger, so it is reported even when no log file
    // name is set.
    if (m_errorLogger)
        m_errorLogger->LogError(sender.ErrorLog);
}

void TLogConvertOutputer::ConvertMessage(TConvertStatus &sender)
{
    Output(sender.Message);
}

void TLogConvertOutputer::ConvertStart(TConvertStatus &) {}

void TLogConvertOutputer::ConvertProgress(TConvertStatus &) {}

void TLogConvertOutputer::ConvertFinish(TConvertStatus &sender)
{
    Output(FinishLine(sender));
}

QString TLogConvertOutputer::FinishLine(const TConvertStatus &status)
{
    QString line = QString::number(status.ProcessedCount) + QStringLiteral(" records") + QStringLiteral("    Elapsed: ")
        + FormatElapsedTime(status.GetElapsedMs());
    // For example, 120 processed with 3 errors ends in ".  3 rows can not convert."; with 0 errors
    // the line stops after the elapsed time.
    if (status.ErrorCount > 0)
        line += QStringLiteral(".  ") + QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
    return line;
}
