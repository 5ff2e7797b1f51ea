/*
 * Holds an error-level memory appender that collects errors logged between BeginCapture and
 * EndCapture, so callers can ask whether any error happened and report it once. A function-local
 * unique pointer owns the appender; outside a capture it is null and HasErrors gives false.
 */
#include "shell/UExceptionStat.h"
#include "shell/UExceptionReport.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"

#include <memory>

namespace {
std::unique_ptr<TMemoryLogAppender> &errorLog()
{
    static std::unique_ptr<TMemoryLogAppender> log;
    return log;
}
}

TMemoryLogAppender *TExceptionStat::ErrorMemoryLog()
{
    return errorLog().get();
}

void TExceptionStat::BeginCapture()
{
    auto log = std::make_unique<TMemoryLogAppender>();
    log->UseErrorLevel();
    log->MaxChars = ErrorLogMaxChars;
    TLog::GlobalLogger()->AddAppender(log.get());
    errorLog() = std::move(log); // a previous one is freed and leaves the logger
}

void TExceptionStat::EndCapture()
{
    errorLog().reset();
}

bool TExceptionStat::HasErrors()
{
    // A capture with nothing logged counts as no errors.
    return errorLog() && !errorLog()->GetText().isEmpty();
}

void TExceptionStat::ClearErrors()
{
    if (errorLog())
        errorLog()->Clear();
}

void TExceptionStat::ReportIfErrors(const QString &message)
{
    if (!HasErrors())
        return;
    ShowExceptionReport(message);
    // Clearing after the report keeps the same errors from being reported twice.
    ClearErrors();
}
