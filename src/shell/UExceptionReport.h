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

#include <QList>
#include <QPair>
#include <QUrl>

// The fields of an error report in the order they were first set; setting a
// name to an empty value removes it, so empty fields are not sent.
class TReportValues {
public:
    void Set(const QString &name, const QString &value);
    QString Value(const QString &name) const;
    bool Contains(const QString &name) const;
    const QList<QPair<QString, QString>> &Entries() const { return m_entries; }

private:
    QList<QPair<QString, QString>> m_entries;
};

// "Assertion failure", "Memory Error", "Database Error" or the message itself.
QString ExceptionHeadline(const QString &message);
// app_name, os_version, app_version, access_version, excel_version, info, msg.
void FillReportFields(TReportValues &values, const QString &message);
// The system facts of the application object (the base facts without one).
QString ReportSystemInfo();
// The maker's error-report endpoint.
QUrl ExceptionReportUrl();
