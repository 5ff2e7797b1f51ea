#pragma once
// The error report for a failure message. The interactive program installs
// its report dialog here; until then (and in command-line mode) the message
// goes to standard error, so no report is ever lost silently.
#include <QString>
#include <functional>

void ShowExceptionReport(const QString &message);
// Installs the report (an empty function restores the standard-error report).
void SetExceptionReportHandler(std::function<void(const QString &)> handler);
// Writes "<message>" and a line end to standard error.
void WriteErrorToStderr(const QString &message);
