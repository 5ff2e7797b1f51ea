#pragma once
// The update check: asks the maker's version query for the latest version
// and has the notice shown (the window is installed by the interactive
// program). At start-up it runs at most about once a day and never when the
// user asked not to be reminded; on demand it always runs. The request does
// not block: the check ends (finished) after the reply and the notice.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class TMode { StartUp, OnDemand };

    explicit TUpdateCheck(QObject *parent = nullptr);

    // The notice: an update (LatestVersion) is available, or this is the
    // latest version (on demand only). Each is shown modally and returns
    // when the user closed it.
    std::function<void(TUpdateCheck &)> ShowUpdateAvailable;
    std::function<void(TUpdateCheck &)> ShowNoUpdate;

    QString CurrentVersion; // the running program's major.minor
    QString LatestVersion;  // what the version query answered

    // Starts the check; finished follows (also when it decides not to ask),
    // then the object deletes itself.
    void Start(TMode mode);

    // A reply that is a version (a number in the C locale, not 0) newer than current.
    static bool IsUpdateAvailable(const QString &latest, const QString &current);
    // Reads CheckUpdateDate: empty is written as today and not due; a date
    // that is no valid "yyyymmdd" is due; else due when more than a day lies
    // between now and that date's midnight (either way).
    static bool IsCheckDue(const QDateTime &now = QDateTime::currentDateTime());
    // "True"/"False" in any case, or a number (0 false); anything else false.
    static bool ReadBoolText(const QString &text);
    static QUrl VersionQueryUrl();
    static QUrl ProductPageUrl();
    static QUrl UpdateNewsUrl();
    static void WriteCheckDate(const QDate &today = QDate::currentDate());

signals:
    void finished();

private:
    void Query(std::function<void()> then);
    void Finish();
};

extern const char *const kQuorvaneKey;
