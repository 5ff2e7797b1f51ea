// The progress display of the task forms driven by a run's status events:
// the step rule, the bar, the percentage, the status and finish lines, the
// uncounted total, failed records and Reset.
#include "lob/UConvertStatus.h"
#include "support/UiTestMain.h"
#include "ui/taskforms/UGUIProgressMonitor.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Tests for TProgressConvertOutputer, which follows the Start, DoProgress, DoError and Finish
// events of the TConvertStatus it is given and writes the bar, the status, notice and percent
// labels, and the log memo. ProgressArea binds one set of widgets to one run. Each test sets
// TotalCount, ProcessedCount, ErrorCount, ErrorLog or Message on that run, raises its events in
// order and reads the widgets. The shown list records bar positions, so the tests can check how
// often the bar moves for a given total.
struct ProgressArea {
    QProgressBar bar;
    QLabel status, notice, percent;
    QPlainTextEdit memo;
    TProgressConvertOutputer outputer;
    TConvertStatus run;
    // QProgressBar emits valueChanged only when the value changes, so a repeated position appears
    // once.
    QList<int> shown; // bar positions in the order they were set

    ProgressArea()
    {
        // Widgets are bound in the order bar, status, notice, percent, memo; the notice label is
        // the one that gets error text and the run's Message.
        outputer.BindControls(&bar, &status, &notice, &percent, &memo);
        outputer.SetConvertStatus(&run);
        outputer.Prepare();
        // Connected after Prepare, so anything Prepare sets on the bar is not recorded.
        QObject::connect(&bar, &QProgressBar::valueChanged, [this](int v) { shown.append(v); });
    }
    // A run of `total` counted items of which `processed` succeed and `failed` fail.
    void runItems(int total, int processed, int failed = 0)
    {
        // TotalCount is set before Start, which is when the step is derived from it.
        run.TotalCount = total;
        run.Start();
        // Items past processed fail. For runItems(250, 248, 2), i = 249 and 250 each log an error,
        // and ProcessedCount stays at 248 through std::min.
        for (int i = 1; i <= processed + failed; ++i) {
            if (i > processed) {
                ++run.ErrorCount;
                // ErrorLog uses CRLF, and the memo shows each line ended by a newline.
                run.ErrorLog = QStringLiteral("/in/file%1.dat\r\nbroken").arg(i);
                run.DoError();
            }
            run.ProcessedCount = std::min(i, processed);
            run.DoProgress();
        }
        if (total == -1)
            run.TotalCount = -1;
        run.Finish();
    }
};

}

class ProgressDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void stepFollowsTheTotal_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("step");
        // The rows fit ceil(total / 100) kept between 1 and 100: 101 gives 2, 2550 gives 26, and
        // anything from 10000 up gives 100.
        for (auto [total, step] : std::initializer_list<std::pair<int, int>>{{-1, 1},
                                                                             {0, 1},
                                                                             {7, 1},
                                                                             {99, 1},
                                                                             {100, 1},
                                                                             {101, 2},
                                                                             {1000, 10},
                                                                             {2550, 26},
                                                                             {10000, 100},
                                                                             {10001, 100},
                                                                             {500000, 100}})
            QTest::addRow("%d", total) << total << step;
    }
    void stepFollowsTheTotal()
    {
        QFETCH(int, total);
        QFETCH(int, step);
        QCOMPARE(TProgressConvertOutputer::StepFromTotal(total), step);
    }

    // Fifteen seconds into a run: the status line after the given count.
    void remainingTimeOnlyWhenItCanBeKnown_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("status");
        // Remaining is elapsed × (total − position) / position: 15 × 30 / 10 = 45 seconds.
        QTest::newRow("counted") << 40 << 10 << "10 records / 40 records    Elapsed: 00:00:15    Remaining: 00:00:45";
        QTest::newRow("all done") << 40 << 40 << "40 records / 40 records    Elapsed: 00:00:15    Remaining: 00:00:00";
        // Past the counted total no remaining time is shown. A total of 0 or -1 shows "> position"
        // in place of the total.
        QTest::newRow("more than counted") << 40 << 50 << "50 records / 40 records    Elapsed: 00:00:15";
        QTest::newRow("uncounted") << -1 << 10 << "10 records / > 10 records    Elapsed: 00:00:15";
        QTest::newRow("counted empty, records come") << 0 << 3 << "3 records / > 3 records    Elapsed: 00:00:15";
    }
    void remainingTimeOnlyWhenItCanBeKnown()
    {
        QFETCH(int, total);
        QFETCH(int, position);
        QFETCH(QString, status);
        ProgressArea d;
        d.run.TotalCount = total;
        d.run.Start();
        // Moving the start back 15000 ms gives an elapsed time of 00:00:15 without waiting. It is
        // set after Start.
        d.outputer.Monitor()->StartTick = TConvertStatus::TickCount() - 15000;
        d.run.ProcessedCount = position;
        d.run.DoProgress();
        QCOMPARE(d.status.text(), status);
    }

    void anEmptyRunShowsNoPercentage()
    {
        ProgressArea d;
        d.run.TotalCount = 0;
        d.run.Start();
        // An empty counted run shows "> 0" but does show a remaining time of zero.
        QCOMPARE(d.status.text(),
                 QStringLiteral("0 records / > 0 records    Elapsed: 00:00:00    Remaining: 00:00:00"));
        QCOMPARE(d.percent.text(), QString());
        d.run.Finish();
        // The finish line replaces the status. It is also copied to the tooltip and the memo, and
        // the bar stays at 0.
        QCOMPARE(d.status.text(), QStringLiteral("0 records,    Elapsed: 00:00:00.    "));
        QCOMPARE(d.status.toolTip(), d.status.text());
        QCOMPARE(d.memo.toPlainText(), d.status.text());
        QCOMPARE(d.percent.text(), QString());
        QCOMPARE(d.notice.text(), QString());
        QCOMPARE(d.bar.value(), 0);
    }

    void sevenItemsUpdateAfterEachAndReachAHundredPercent()
    {
        ProgressArea d;
        d.run.TotalCount = 7;
        d.run.Start();
        for (int i = 1; i <= 3; ++i) {
            d.run.ProcessedCount = i;
            d.run.DoProgress();
        }
        // 3 of 7 is 42.86 %, which is shown rounded as 43 %.
        QCOMPARE(d.percent.text(), QStringLiteral("43 %"));
        QCOMPARE(d.status.text().left(38), QStringLiteral("3 records / 7 records    Elapsed: 00:0"));
        QVERIFY(d.status.text().contains(QStringLiteral("    Remaining: ")));
        for (int i = 4; i <= 7; ++i) {
            d.run.ProcessedCount = i;
            d.run.DoProgress();
        }
        d.run.Finish();
        // With a step of 1, every position from 1 to 7 is shown.
        QCOMPARE(d.shown, (QList<int>{1, 2, 3, 4, 5, 6, 7})); // 0 was shown by the reset
        QCOMPARE(d.bar.maximum(), 7);
        QCOMPARE(d.percent.text(), QStringLiteral("100 %"));
        QCOMPARE(d.status.text(), QStringLiteral("7 records,    Elapsed: 00:00:00.    "));
    }

    void aThousandItemsUpdateEveryTenthAndFinishOnTheLast()
    {
        ProgressArea d;
        d.runItems(1000, 995);
        QList<int> expected;
        for (int p = 10; p <= 990; p += 10)
            expected.append(p);
        // With a step of 10, only multiples of 10 are shown. Finish then shows 995 and 100 % even
        // though the total was 1000.
        expected.append(995); // the finish, whatever the last multiple was
        QCOMPARE(d.shown, expected);
        QCOMPARE(d.bar.maximum(), 1000);
        QCOMPARE(d.percent.text(), QStringLiteral("100 %"));
        QCOMPARE(d.status.text(), QStringLiteral("995 records,    Elapsed: 00:00:00.    "));
    }

    void anUncountedRunKeepsTheBarOneAhead()
    {
        ProgressArea d;
        d.run.TotalCount = -1;
        d.run.Start();
        QVERIFY(d.outputer.Monitor()->TotalUnknown);
        for (int i = 1; i <= 4; ++i) {
            d.run.ProcessedCount = i;
            d.run.DoProgress();
            // With no known total the maximum stays one above the value, so the bar never looks
            // full until Finish sets the maximum to the count.
            QCOMPARE(d.bar.value(), i);
            QCOMPARE(d.bar.maximum(), i + 1);
        }
        QCOMPARE(d.status.text().left(36), QStringLiteral("4 records / > 4 records    Elapsed: "));
        QCOMPARE(d.percent.text(), QString());
        d.run.Finish();
        QCOMPARE(d.bar.maximum(), 4);
        QCOMPARE(d.bar.value(), 4);
        QCOMPARE(d.status.text(), QStringLiteral("4 records,    Elapsed: 00:00:00.    "));
    }

    void failedRecordsGoToTheLogBeforeTheSummary()
    {
        ProgressArea d;
        d.runItems(250, 248, 2);
        // Each ErrorLog is added to the memo as the error happens. The summary comes last, and the
        // failed count is appended to it.
        QCOMPARE(d.memo.toPlainText(),
                 QStringLiteral("/in/file249.dat\nbroken\n/in/file250.dat\nbroken\n"
                                "248 records,    Elapsed: 00:00:00.    2 rows can not convert."));
        QCOMPARE(d.status.text(), QStringLiteral("248 records,    Elapsed: 00:00:00.    2 rows can not convert."));
        QCOMPARE(d.notice.text(), QStringLiteral("Error, please see log.    "));
        QCOMPARE(d.notice.toolTip(), d.notice.text());
        // The notice is drawn in blue (0, 0, 255).
        QCOMPARE(d.notice.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }

    void theRunsMessageJoinsTheNotice()
    {
        ProgressArea d;
        d.run.TotalCount = 1;
        d.run.Start();
        d.run.Message = QStringLiteral("stopped");
        d.run.Finish();
        // The run's Message is shown in the notice at Finish.
        QCOMPARE(d.notice.text(), QStringLiteral("stopped"));
    }

    void resetClearsTheLogTheBarAndTheLabels()
    {
        ProgressArea d;
        d.runItems(7, 5, 2);
        QVERIFY(!d.memo.toPlainText().isEmpty());
        // Reset empties everything a run wrote: the memo, the bar, and all three labels including
        // the notice tooltip.
        d.outputer.Reset();
        QCOMPARE(d.memo.toPlainText(), QString());
        QCOMPARE(d.bar.value(), 0);
        QCOMPARE(d.status.text(), QString());
        QCOMPARE(d.percent.text(), QString());
        QCOMPARE(d.notice.text(), QString());
        QCOMPARE(d.notice.toolTip(), QString());
    }
};

QV_UI_TEST_MAIN(ProgressDisplayTest)
#include "progressdisplay_test.moc"
