// The update check against a local server of the test's own: what the first
// start writes and asks, which replies show a notice at start-up and on
// demand, and when the start-up check does not ask at all.
#include "gui/UHyperLink.h"
#include "platform/Exceptions.h"
#include "shell/URegistryUtil.h"
#include "shell/UUpdateCheck.h"
#include "shell/UVersionUtil.h"
#include "shell/UWebUtil.h"
#include "support/LocalHttpServer.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UNotifyUpdateDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Registry key that holds the settings the update check reads and writes. init points its WebSite
// value at the test's own server, so each request the check makes arrives there.
const QString kKey = "Software\\Kelvaron\\Quorvane";

// What runInto copied from the notice dialog before closing it. shown stays false when no
// TNotifyUpdateDlg came up during the check, and the strings then stay empty.
struct Notice {
    bool shown = false;
    QString caption, header, notify, link;
};

QString today()
{
    // The same eight-digit year, month, day form the tests expect in CheckUpdateDate, so a stored
    // date can be compared as a plain string.
    return QDate::currentDate().toString("yyyyMMdd");
}
}

class NotifyUpdateTest : public QObject {
    Q_OBJECT
    std::unique_ptr<LocalHttpServer> m_server;
    QList<QPointer<QTimer>> m_watchers;
    // Major.minor of the running program, read once. It stands in for "=" replies and for "(=)" in
    // the expected headers.
    QString m_current;

    // Runs a check to its end; the notice, if any, is read and closed.
    void runInto(Notice &notice, bool onDemand)
    {
        // Watches for the next modal widget for up to ten seconds. Any modal that is not a
        // TNotifyUpdateDlg is left alone. For a notice, the four texts are copied and Close is
        // clicked, so the check can end without a user. The callback holds notice by reference,
        // which is why the watcher must be gone before runInto returns.
        QPointer<QTimer> watcher = onNextModal(
            [&notice](QWidget *w) {
                auto *d = qobject_cast<TNotifyUpdateDlg *>(w);
                if (!d)
                    return;
                notice.shown = true;
                notice.caption = d->windowTitle();
                notice.header = d->lblHeader->text();
                notice.notify = d->lblNotify->text();
                notice.link = d->lblLink->URL;
                d->btnClose->click();
            },
            10000);
        // CheckUpdate is the on-demand path and NotifyUpdate the start-up path. Either hands back
        // the check object, and the test treats that object's disappearance as the end of the
        // check.
        QPointer<TUpdateCheck> check = onDemand ? TNotifyUpdateDlg::CheckUpdate() : TNotifyUpdateDlg::NotifyUpdate();
        // The notice, if any, comes and goes within the check; the watcher
        // must not outlive the notice it writes into.
        struct Stop {
            QPointer<QTimer> &t;
            // Runs on every way out of runInto, including the early return
            // QTRY_VERIFY_WITH_TIMEOUT makes when it fails. If the timer is already gone, data()
            // is null and deleting null does nothing.
            ~Stop() { delete t.data(); }
        } stopWatcher{watcher};
        // Processes events while it polls, so the server's reply and any modal notice both happen
        // inside this wait.
        QTRY_VERIFY_WITH_TIMEOUT(check.isNull(), 10000);
    }
    Notice run(bool onDemand)
    {
        Notice notice;
        runInto(notice, onDemand);
        return notice;
    }

private slots:
    void initTestCase() { m_current = GetMajorMinorVersion(GetAppFileName()); }
    void init()
    {
        // A fresh server for each test, so requests, status and reply never carry over from the
        // previous one.
        m_server = std::make_unique<LocalHttpServer>();
        WriteRegString(kKey, "WebSite", m_server->base());
        // Blank NotNotifyUpdate and CheckUpdateDate make every test start out as a first start
        // unless it writes its own values.
        WriteRegString(kKey, "NotNotifyUpdate", "");
        WriteRegString(kKey, "CheckUpdateDate", "");
    }
    void cleanup()
    {
        for (const QPointer<QTimer> &t : m_watchers)
            delete t.data();
        m_watchers.clear();
        // The server goes only after the watchers, so nothing still watching can act on a closed
        // server.
        m_server.reset();
    }

    void firstStartWritesTheSettingsAndAsks()
    {
        ScriptedPrompts prompts;
        // The reply equals the running major.minor, so nothing is newer and the start-up check
        // stays silent.
        m_server->reply = m_current.toUtf8();
        const Notice notice = run(false);
        QVERIFY(!notice.shown);
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(m_server->requests[0].method, QByteArray("GET"));
        // The request carries the full program version from GetProgramVersion, while replies are
        // compared with the major.minor value.
        QCOMPARE(m_server->requests[0].target,
                 ("/versioncheck.php?product=Quorvane&version=" + GetProgramVersion()).toUtf8());
        // A first start leaves the reminder on ("False") and records today, so a second start on
        // the same day does not ask again.
        QCOMPARE(ReadRegString(kKey, "NotNotifyUpdate"), QStringLiteral("False"));
        QCOMPARE(ReadRegString(kKey, "CheckUpdateDate"), today());
    }

    void repliesAtStartUpAndOnDemand_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply"); // "=" stands for the current version
        QTest::addColumn<bool>("onDemand");
        QTest::addColumn<QString>("header"); // "" when nothing is shown
        // Each row gets exactly one request, because every row sets an old date and the reminder
        // on. An empty header means no notice may appear.
        QTest::newRow("same, start-up") << 200 << "=" << false << "";
        QTest::newRow("same, on demand") << 200 << "=" << true << "This is the latest version (=) of Quorvane";
        QTest::newRow("newer, start-up") << 200 << "99.1" << false
                                         << "Updates are available for Quorvane, version 99.1";
        // A trailing CR LF after the version is still read as 99.1.
        QTest::newRow("newer, on demand") << 200 << "99.1\r\n"
                                          << true << "Updates are available for Quorvane, version 99.1";
        QTest::newRow("older, start-up") << 200 << "0.9" << false << "";
        QTest::newRow("older, on demand") << 200 << "0.9" << true << "This is the latest version (=) of Quorvane";
        // Text, a comma decimal and zero are not taken as newer, so the start-up check stays
        // silent for each of them.
        QTest::newRow("not a version") << 200 << "abc" << false << "";
        QTest::newRow("comma decimal") << 200 << "99,1" << false << "";
        QTest::newRow("zero") << 200 << "0" << false << "";
        // An error status at start-up shows nothing. On demand, the same error is reported as
        // being up to date.
        QTest::newRow("not found") << 404 << "99.1" << false << "";
        QTest::newRow("server error, on demand")
            << 500 << "99.1" << true << "This is the latest version (=) of Quorvane";
    }
    void repliesAtStartUpAndOnDemand()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(bool, onDemand);
        QFETCH(QString, header);
        ScriptedPrompts prompts;
        // With m_current "6.3", "(=)" becomes "(6.3)" before the comparison.
        header.replace("(=)", "(" + m_current + ")");
        m_server->status = status;
        m_server->reply = (reply == "=" ? m_current : reply).toUtf8();
        WriteRegString(kKey, "NotNotifyUpdate", "False");
        // An old date together with the reminder on makes the start-up path ask; without it the
        // date gate could skip the request.
        WriteRegString(kKey, "CheckUpdateDate", "20000101");
        const Notice notice = run(onDemand);
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(notice.shown, !header.isEmpty());
        // The date is refreshed whatever the reply, including errors and replies that show
        // nothing.
        QCOMPARE(ReadRegString(kKey, "CheckUpdateDate"), today());
        if (header.isEmpty())
            return;
        QCOMPARE(notice.header, header);
        QCOMPARE(notice.caption, onDemand ? QStringLiteral("Check Update") : QStringLiteral("Upgrade Notify"));
        // Two layouts: when a newer version is found, the link goes to the download folder under
        // the server base; otherwise it goes to the update-news page.
        if (header.startsWith("Updates")) {
            QCOMPARE(notice.notify, QStringLiteral("Please download and install latest version from "));
            QCOMPARE(notice.link, m_server->base() + "quorvane/");
        } else {
            QCOMPARE(notice.notify, QStringLiteral("You can see update news on this page: "));
            QCOMPARE(notice.link, m_server->base() + "update_news.php?product=Quorvane");
        }
    }

    void unreachableServerOnDemandSaysUpToDate()
    {
        ScriptedPrompts prompts;
        // Once the server is destroyed its port refuses connections. On demand this still ends in
        // the "latest version" notice rather than an error dialog.
        m_server.reset(); // nobody listens at the address any more
        const Notice notice = run(true);
        QVERIFY(notice.shown);
        QVERIFY(notice.header.startsWith("This is the latest version"));
    }

    void whenTheStartUpCheckAsks_data()
    {
        QTest::addColumn<QString>("notNotify");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("dateAfter");
        const QDate d = QDate::currentDate();
        // The same day does not ask, but yesterday and a date in the future both do.
        QTest::newRow("today") << "False" << today() << false << today();
        QTest::newRow("yesterday") << "False" << d.addDays(-1).toString("yyyyMMdd") << true << today();
        QTest::newRow("two days ahead") << "False" << d.addDays(2).toString("yyyyMMdd") << true << today();
        // A blank date with the reminder on makes no request, yet today's date is still written.
        QTest::newRow("no date yet") << "False"
                                     << "" << false << today();
        // Unreadable or impossible dates count as due, so the check asks. "0" counts as the
        // reminder being on.
        QTest::newRow("invalid date") << "False"
                                      << "2026xx01" << true << today();
        QTest::newRow("impossible date") << "0"
                                         << "20261345" << true << today();
        // "-1" and "true" both turn the reminder off: no request, and the old date is left as it
        // was.
        QTest::newRow("not reminded (-1)") << "-1"
                                           << "20000101" << false << "20000101";
        QTest::newRow("not reminded (True)") << "true"
                                             << "20000101" << false << "20000101";
    }
    void whenTheStartUpCheckAsks()
    {
        QFETCH(QString, notNotify);
        QFETCH(QString, date);
        QFETCH(bool, asks);
        QFETCH(QString, dateAfter);
        ScriptedPrompts prompts;
        // A newer version is always offered, so every request leads to a notice and notice.shown
        // must equal asks.
        m_server->reply = "99.1";
        WriteRegString(kKey, "NotNotifyUpdate", notNotify);
        WriteRegString(kKey, "CheckUpdateDate", date);
        const Notice notice = run(false);
        QCOMPARE(m_server->requests.size(), asks ? 1 : 0);
        QCOMPARE(notice.shown, asks);
        QCOMPARE(ReadRegString(kKey, "CheckUpdateDate"), dateAfter);
    }

    void notRemindedStillAnswersOnDemand()
    {
        ScriptedPrompts prompts;
        m_server->reply = "99.1";
        // The reminder is off, yet the on-demand path still asks once and shows its notice; the
        // setting gates only the start-up check.
        WriteRegString(kKey, "NotNotifyUpdate", "-1");
        const Notice notice = run(true);
        QVERIFY(notice.shown);
        QCOMPARE(m_server->requests.size(), 1);
    }

    void doNotRemindWritesAtOnce()
    {
        TNotifyUpdateDlg d;
        // Each toggle writes at once, without closing the dialog: checked stores "-1" and
        // unchecked stores "0".
        d.chkNotShow->setChecked(true);
        QCOMPARE(ReadRegString(kKey, "NotNotifyUpdate"), QStringLiteral("-1"));
        d.chkNotShow->setChecked(false);
        QCOMPARE(ReadRegString(kKey, "NotNotifyUpdate"), QStringLiteral("0"));
    }

    void urlTextIsTheBodyOfA200Only()
    {
        m_server->reply = "6.4\r\n";
        // The body of a 200 comes back unchanged, CR LF included. The target "/v?x=1" shows that
        // base() ends with a slash and that the query is kept.
        QCOMPARE(GetUrlText(QUrl(m_server->base() + "v?x=1")), QStringLiteral("6.4\r\n"));
        QCOMPARE(m_server->requests.value(0).target, QByteArray("/v?x=1"));
        m_server->status = 404;
        // A 404 gives an empty string rather than an exception.
        QCOMPARE(GetUrlText(QUrl(m_server->base() + "v")), QString());
        // The base is copied first, because m_server is null after the reset.
        const QString base = m_server->base();
        m_server.reset();
        try {
            GetUrlText(QUrl(base + "v"));
            // Reached only if GetUrlText returns normally. The expected path is an Exception whose
            // message names the URL.
            QFAIL("no error for a refused connection");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(base + "v"), qPrintable(e.message()));
        }
    }

    void updateAvailable_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer minor") << "6.4"
                                     << "6.3" << true;
        // "6.10" beats "6.9", so each part is compared as a number, not as text.
        QTest::newRow("two-digit minor") << "6.10"
                                         << "6.9" << true;
        QTest::newRow("same") << "6.3"
                              << "6.3" << false;
        QTest::newRow("older") << "5.9"
                               << "6.3" << false;
        // Blank or non-numeric latest versions never count as an update.
        QTest::newRow("blank") << ""
                               << "6.3" << false;
        QTest::newRow("text") << "abc"
                              << "6.3" << false;
    }
    void updateAvailable()
    {
        QFETCH(QString, latest);
        QFETCH(QString, current);
        QFETCH(bool, available);
        QCOMPARE(TUpdateCheck::IsUpdateAvailable(latest, current), available);
    }
};

QV_UI_TEST_MAIN(NotifyUpdateTest)
#include "notifyupdate_test.moc"
