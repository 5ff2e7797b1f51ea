/*
 * Runs the update check as a self-deleting QObject. Start decides whether to ask. Query fetches
 * the latest version asynchronously and stores both versions. Its callback shows a notice through
 * the installed function members, records today's date and calls Finish, which emits finished and
 * schedules deletion. The settings are registry strings under one key: NotNotifyUpdate blocks
 * start-up checks, and CheckUpdateDate limits them to about one a day.
 */
#include "shell/UUpdateCheck.h"

#include "shell/URegistryUtil.h"
#include "shell/UVersionUtil.h"
#include "shell/UWebUtil.h"

#include <QLocale>
#include <QTimer>
#include <QVersionNumber>

const char *const kQuorvaneKey = "Software\\Kelvaron\\Quorvane";

namespace {
QString key()
{
    return QString::fromLatin1(kQuorvaneKey);
}
}

TUpdateCheck::TUpdateCheck(QObject *parent) : QObject(parent) {}

bool TUpdateCheck::ReadBoolText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool number = false;
    // Any whole number other than 0 is true, so "2" is true, while "False" and "" are false.
    const long long n = t.toLongLong(&number);
    return number && n != 0;
}

bool TUpdateCheck::IsUpdateAvailable(const QString &latest, const QString &current)
{
    bool ok = false;
    // The reply must first parse as a nonzero C-locale number, so an error page or "0" never
    // counts; "6.10" passes as 6.1 and is then compared as a version.
    const double value = QLocale::c().toDouble(latest.trimmed(), &ok);
    if (!ok || value == 0)
        return false;
    // As version numbers, so 6.10 is newer than 6.9.
    return QVersionNumber::fromString(latest.trimmed()) > QVersionNumber::fromString(current.trimmed());
}

void TUpdateCheck::WriteCheckDate(const QDate &today)
{
    WriteRegString(key(), QStringLiteral("CheckUpdateDate"), today.toString(QStringLiteral("yyyyMMdd")));
}

bool TUpdateCheck::IsCheckDue(const QDateTime &now)
{
    const QString text = ReadRegString(key(), QStringLiteral("CheckUpdateDate"));
    if (text.isEmpty()) {
        WriteCheckDate(now.date());
        return false;
    }
    const QDate last = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    // Text that is not exactly eight characters, or not a real date, makes the check due at once.
    if (text.size() != 8 || !last.isValid())
        return true;
    const qint64 seconds = QDateTime(last, QTime(0, 0)).secsTo(now);
    // The gap is measured from the stored day's midnight, so the check becomes due once the next
    // day has begun (24 h 1 s later). A stored date more than a day in the future is due as well.
    return qAbs(seconds) > 24 * 3600;
}

QUrl TUpdateCheck::VersionQueryUrl()
{
    return GetMakerUrl(QStringLiteral("versioncheck.php?product=Quorvane&version=")
                       + GetFileVersionText(GetAppFileName()));
}

QUrl TUpdateCheck::ProductPageUrl()
{
    return GetMakerUrl(QStringLiteral("quorvane/"));
}

QUrl TUpdateCheck::UpdateNewsUrl()
{
    return GetMakerUrl(QStringLiteral("update_news.php?product=Quorvane"));
}

void TUpdateCheck::Query(std::function<void()> then)
{
    CurrentVersion = GetMajorMinorVersion(GetAppFileName());
    GetUrlTextAsync(VersionQueryUrl(), this, [this, then = std::move(then)](const QString &body, const QString &error) {
        // A failed request is never reported: it just finds no update.
        LatestVersion = error.isEmpty() ? body.trimmed() : CurrentVersion;
        then();
    });
}

void TUpdateCheck::Finish()
{
    emit finished();
    deleteLater();
}

void TUpdateCheck::Start(TMode mode)
{
    if (mode == TMode::OnDemand) {
        Query([this] {
            if (IsUpdateAvailable(LatestVersion, CurrentVersion)) {
                if (ShowUpdateAvailable)
                    ShowUpdateAvailable(*this);
            } else if (ShowNoUpdate) {
                ShowNoUpdate(*this);
            }
            // The date is written on demand too, so a manual check also postpones the next
            // start-up check.
            WriteCheckDate();
            Finish();
        });
        return;
    }
    QString notNotify = ReadRegString(key(), QStringLiteral("NotNotifyUpdate"));
    const bool firstRun = notNotify.isEmpty();
    // The first run stores False so that later runs find a stored choice. This run then asks at
    // once: short-circuiting skips IsCheckDue, and ReadBoolText("") is false.
    if (firstRun)
        WriteRegString(key(), QStringLiteral("NotNotifyUpdate"), QStringLiteral("False"));
    if (ReadBoolText(notNotify) || !(firstRun || IsCheckDue())) {
        // Ends after the caller has had the chance to wait for it.
        QTimer::singleShot(0, this, &TUpdateCheck::Finish);
        return;
    }
    Query([this] {
        if (IsUpdateAvailable(LatestVersion, CurrentVersion) && ShowUpdateAvailable)
            ShowUpdateAvailable(*this);
        WriteCheckDate();
        Finish();
    });
}
