/*
 * Routes failure messages either to an installed report callback or to standard error, and
 * assembles the named fields of an error report. The callback lives in a function-local static, so
 * any start-up code can replace it. TReportValues keeps fields in first-set order under
 * case-insensitive names. FillReportFields fills it with system, version and application facts.
 */
#include "shell/UExceptionReport.h"

#include <cstdio>

namespace {
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
}

void WriteErrorToStderr(const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    // Writes in the local 8-bit encoding and flushes at once.
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

void ShowExceptionReport(const QString &message)
{
    // An empty function counts as no handler.
    if (handler())
        handler()(message);
    else
        WriteErrorToStderr(message);
}

void SetExceptionReportHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}

#include "shell/UApp.h"
#include "shell/USystemUtil.h"
#include "shell/UWebUtil.h"

void TReportValues::Set(const QString &name, const QString &value)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Names match in any letter case, and the first stored spelling is kept.
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (value.isEmpty())
            m_entries.removeAt(i);
        else
            m_entries[i].second = value;
        // Set never stores a name twice, so the first match is the only one.
        return;
    }
    if (!value.isEmpty())
        m_entries.append({name, value});
}

QString TReportValues::Value(const QString &name) const
{
    for (const auto &[n, v] : m_entries)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

bool TReportValues::Contains(const QString &name) const
{
    // Set never stores empty values, so an empty result means the name is absent.
    return !Value(name).isEmpty();
}

QString ExceptionHeadline(const QString &message)
{
    if (message.startsWith(QLatin1String("Assertion failure")))
        return QStringLiteral("Assertion failure");
    if (message.startsWith(QLatin1String("Access violation")))
        return QStringLiteral("Memory Error");
    if (message.contains(QLatin1String("UniDAC")))
        return QStringLiteral("Database Error");
    return message;
}

QString ReportSystemInfo()
{
    if (AppInstance)
        return AppInstance->GetSystemInfo();
    // Without an application object, a temporary TApp supplies the base facts.
    return TApp().GetSystemInfo();
}

void FillReportFields(TReportValues &values, const QString &message)
{
    values.Set(QStringLiteral("app_name"), QStringLiteral("Quorvane"));
    values.Set(QStringLiteral("os_version"), GetOSVersionText());
    values.Set(QStringLiteral("app_version"), GetAppVersionText());
    // Formats the value as "<version> (<architecture>)".
    values.Set(QStringLiteral("access_version"), QStringLiteral("%1 (%2)").arg(GetAccessVersion(), GetAccessArch()));
    values.Set(QStringLiteral("excel_version"), QStringLiteral("%1 (%2)").arg(GetExcelVersion(), GetExcelArch()));
    values.Set(QStringLiteral("info"),
               QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\nSystem Info: ") + ReportSystemInfo());
    values.Set(QStringLiteral("msg"), message);
}

QUrl ExceptionReportUrl()
{
    return GetMakerUrl(QStringLiteral("report_exception.php"));
}
