/*
 * These tests cover the iterative convert engine through a fake converter whose items, counts and
 * failures are set per test. Execute calls Init, BeforeConvert, ConvertOneRecord for each item,
 * AfterConvert and Cleanup in that order. Each item updates the shared status, which outputers
 * read as start, progress, error, message and finish events. An outputer is bound by
 * SetConvertStatus followed by Prepare, and a later Prepare on the same status replaces the
 * earlier one. Item errors are counted and reported, and the run goes on. A run-fatal error ends
 * the loop with a message, while an exception outside an item escapes after Cleanup. The log-file
 * outputer writes time-stamped CR LF lines and a summary.
 */
#include "lob/UIterativeConverter.h"
#include "lob/ULogConvertOutputer.h"
#include "platform/Exceptions.h"
#include "shell/ULog.h"
#include "shell/ULogAppender.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace {

// Items 1..available; the numbers in `failing` raise.
class TFakeConverter : public TIterativeConverter {
public:
    // available is how many items HasNext yields. counted is the total that CountTotal reports,
    // which may differ from it, with -1 meaning unknown.
    int available = 0;
    int counted = 0;
    QSet<int> failing;
    bool failInit = false;
    // Record numbers start at 1, so the default of 0 means no item is fatal.
    int fatalAt = 0; // this item raises a failure that ends the run
    int index = 0;
    QStringList calls;
    std::function<void(int)> onItem;

protected:
    void Init() override
    {
        calls << QStringLiteral("Init");
        // Resetting the index lets a second Execute on the same object start again at item 1.
        index = 0;
        if (failInit)
            throw EDatabaseError(QStringLiteral("table missing"));
    }
    void BeforeConvert() override
    {
        calls << QStringLiteral("BeforeConvert");
        TIterativeConverter::BeforeConvert();
    }
    void AfterConvert() override
    {
        calls << QStringLiteral("AfterConvert");
        TIterativeConverter::AfterConvert();
    }
    void Cleanup() override { calls << QStringLiteral("Cleanup"); }
    bool HasNext() override { return index < available; }
    void Next() override { ++index; }
    void CountTotal() override { Status().TotalCount = counted; }
    int GetRecordNo() const override { return index + 1; }
    // This mirrors a real converter's item step. Per-item exceptions are counted and reported, and
    // only those that IsRunFatal accepts are rethrown to end the run. The last test shows that
    // EFatalDatabaseError is one of them.
    void ConvertOneRecord() override
    {
        calls << QStringLiteral("item %1").arg(GetRecordNo());
        try {
            if (onItem)
                onItem(GetRecordNo());
            if (failing.contains(GetRecordNo()))
                throw EConvertError(QStringLiteral("bad item %1").arg(GetRecordNo()));
            if (fatalAt == GetRecordNo())
                throw EFatalDatabaseError(QStringLiteral("server closed the connection\n\tunexpectedly."));
        } catch (const std::exception &e) {
            if (IsRunFatal(e))
                throw;
            // The count goes up before HandleError, so the error event already sees it. Item 2 in
            // the first test therefore gives "error 4/1/1".
            ++Status().ErrorCount;
            HandleError(QStringLiteral("Serial: %1").arg(GetRecordNo()), e);
        }
    }
};

// Records each event with the counts it saw.
class TRecordingOutputer : public TConvertOutputer {
public:
    QStringList events;
    // Each event is recorded as "name total/processed/errors".
    void Note(const char *what, TConvertStatus &s)
    {
        events << QStringLiteral("%1 %2/%3/%4")
                      .arg(QLatin1String(what))
                      .arg(s.TotalCount)
                      .arg(s.ProcessedCount)
                      .arg(s.ErrorCount);
    }
    void ConvertError(TConvertStatus &s) override { Note("error", s); }
    void ConvertMessage(TConvertStatus &s) override { Note("message", s); }
    void ConvertStart(TConvertStatus &s) override { Note("start", s); }
    void ConvertFinish(TConvertStatus &s) override { Note("finish", s); }
    void ConvertProgress(TConvertStatus &s) override { Note("progress", s); }
};

class TCollectingAppender : public TLogAppender {
public:
    QStringList lines;
    void Append(const QString &line) override { lines << line; }
};

QStringList LogFileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Every '\n' has to belong to a CR LF pair.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "CR LF line ends";
    QStringList lines = QString::fromLocal8Bit(bytes).split(QStringLiteral("\r\n"));
    // The CR LF after the last line leaves an empty last entry, which is removed here.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// This matches a stamp such as "[yyyy-MM-dd hh:mm:ss:zzz] ", which uses a colon before the
// milliseconds.
const QRegularExpression kStamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )"));

}

TEST(ConvertEngine, EventOrderAndCountsWithErrors)
{
    TFakeConverter conv;
    conv.available = conv.counted = 4;
    conv.failing = {2};
    TRecordingOutputer out;
    out.SetConvertStatus(&conv.Status());
    out.Prepare();
    EXPECT_TRUE(conv.Execute());
    // ProcessedCount counts only items that succeed. Item 1 gives progress 4/1/0. Item 2 gives
    // error 4/1/1 and then progress 4/1/1, since a failed item still gets its progress event.
    // Items 3 and 4 raise processed to 2 and then 3.
    EXPECT_EQ(out.events,
              (QStringList{"start 4/0/0", "progress 4/1/0", "error 4/1/1", "progress 4/1/1", "progress 4/2/1",
                           "progress 4/3/1", "finish 4/3/1"}));
    EXPECT_EQ(
        conv.calls,
        (QStringList{"Init", "BeforeConvert", "item 1", "item 2", "item 3", "item 4", "AfterConvert", "Cleanup"}));
    EXPECT_EQ(conv.Status().ErrorLog, QStringLiteral("Serial: 2\r\nbad item 2"));
}

TEST(ConvertEngine, EmptySourceAndTotals)
{
    struct Case {
        int available, counted;
        QSet<int> failing;
        int items, total, processed;
    };
    // Take {5, 3}: the loop stops after the counted 3, although 5 are available. With {3, 10,
    // {1}}, the total stays 10 and only 2 of the 3 items count as processed.
    const Case cases[] = {
        {0, 0, {}, 0, 0, 0},    {5, 3, {}, 3, 3, 3}, // never more than counted
        {5, 0, {}, 0, 0, 0},                         // a total of 0 converts nothing, even with items left
        {3, 10, {}, 3, 3, 3},                        // wrong count, no errors: the total follows what was done
        {3, 10, {1}, 3, 10, 2},                      // with an error the counted total stays
        {4, -1, {}, 4, 4, 4},                        // unknown total: the loop runs to the end
    };
    for (const Case &c : cases) {
        TFakeConverter conv;
        conv.available = c.available;
        conv.counted = c.counted;
        conv.failing = c.failing;
        TRecordingOutputer out;
        out.SetConvertStatus(&conv.Status());
        out.Prepare();
        conv.Execute();
        int progress = 0;
        for (const QString &e : out.events)
            progress += e.startsWith(QStringLiteral("progress"));
        EXPECT_EQ(progress, c.items) << c.available << "/" << c.counted;
        // The start event always shows the counted total, before any correction at the end.
        EXPECT_EQ(out.events.first(), QStringLiteral("start %1/0/0").arg(c.counted));
        EXPECT_TRUE(out.events.last().startsWith(QStringLiteral("finish")));
        EXPECT_EQ(conv.Status().TotalCount, c.total) << c.available << "/" << c.counted;
        EXPECT_EQ(conv.Status().ProcessedCount, c.processed);
    }
}

TEST(ConvertEngine, SevenFailingItemsReachTheOutputerAllAndTheGlobalLogFiveTimes)
{
    const QString logFile = testenv::makeTempDir() + QStringLiteral("/run.log");
    TCollectingAppender global;
    global.UseErrorLevel();
    TLog::GlobalLogger()->AddAppender(&global);

    TFakeConverter conv;
    conv.available = conv.counted = 10;
    // Seven of the ten items fail. The outputer receives all seven, but the global logger only
    // receives the first five, as LoggedErrorCount confirms.
    conv.failing = {1, 2, 4, 5, 6, 8, 10};
    TLogConvertOutputer out;
    out.SetFileName(logFile);
    out.SetConvertStatus(&conv.Status());
    out.Prepare();
    EXPECT_TRUE(conv.Execute());
    TLog::GlobalLogger()->RemoveAppender(&global);

    EXPECT_EQ(conv.Status().ErrorCount, 7);
    EXPECT_EQ(conv.Status().ProcessedCount, 3);
    EXPECT_EQ(conv.LoggedErrorCount(), 5);
    EXPECT_EQ(global.lines,
              (QStringList{"[error]\tbad item 1", "[error]\tbad item 2", "[error]\tbad item 4", "[error]\tbad item 5",
                           "[error]\tbad item 6"}));

    const QStringList lines = LogFileLines(logFile);
    // 7 failed items × 2 lines + 1 summary = 15.
    ASSERT_EQ(lines.size(), 15) << lines.join(u'\n').toStdString();
    int stamped = 0;
    for (int i = 0; i < 14; i += 2) {
        EXPECT_TRUE(kStamp.match(lines[i]).hasMatch()) << lines[i].toStdString();
        stamped += kStamp.match(lines[i]).hasMatch();
        // mid(9) skips "bad item ", which is 9 characters, so the serial in the stamped line has
        // to match the item number in the message line that follows.
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral("] Serial: ") + lines[i + 1].mid(9))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i + 1].startsWith(QStringLiteral("bad item "))) << "the message has its own line, no stamp";
    }
    EXPECT_EQ(stamped, 7);
    QString last = lines.last();
    last.remove(kStamp);
    EXPECT_EQ(last, QStringLiteral("3 records    Elapsed: 00:00:00.  7 rows can not convert."));

    // A second run starts its error log count afresh.
    conv.failing = {3};
    TLog::GlobalLogger()->AddAppender(&global);
    global.lines.clear();
    conv.Execute();
    TLog::GlobalLogger()->RemoveAppender(&global);
    EXPECT_EQ(global.lines, QStringList{"[error]\tbad item 3"});
    EXPECT_EQ(conv.Status().ErrorCount, 1);
}

TEST(ConvertEngine, FinishLineOfACleanRun)
{
    const QString logFile = testenv::makeTempDir() + QStringLiteral("/clean.log");
    TFakeConverter conv;
    TLogConvertOutputer out;
    out.SetFileName(logFile);
    out.SetConvertStatus(&conv.Status());
    out.Prepare();
    conv.Execute();
    const QStringList lines = LogFileLines(logFile);
    ASSERT_EQ(lines.size(), 1);
    QString line = lines[0];
    line.remove(kStamp);
    // A clean run with no items writes only its summary, without the error part.
    EXPECT_EQ(line, QStringLiteral("0 records    Elapsed: 00:00:00"));

    TConvertStatus status;
    status.ProcessedCount = 12;
    status.ErrorCount = 2;
    // 3723000 ms = 3600000 + 120000 + 3000, which is 1 h 2 min 3 s and prints as "01:02:03".
    status.StartTick = TConvertStatus::TickCount() - 3723000;
    EXPECT_EQ(TLogConvertOutputer::FinishLine(status),
              QStringLiteral("12 records    Elapsed: 01:02:03.  2 rows can not convert."));
}

TEST(ConvertEngine, StopFromAPendingEventEndsTheRunAfterTheCurrentItem)
{
    TFakeConverter conv;
    conv.available = conv.counted = 10;
    conv.Stop(); // a stop before the run is forgotten
    conv.onItem = [&conv](int no) {
        // The zero-delay timer queues Stop. It only runs when ConvertProgress processes events
        // after item 3, and the loop notices it before item 4 starts.
        if (no == 3) // as a Stop click would arrive: through the event queue
            QTimer::singleShot(0, [&conv] { conv.Stop(); });
    };
    // The task window's outputer lets events through between items; the engine does not.
    class TEventsThrough : public TRecordingOutputer {
    public:
        void ConvertProgress(TConvertStatus &s) override
        {
            TRecordingOutputer::ConvertProgress(s);
            QCoreApplication::processEvents();
        }
    } out;
    out.SetConvertStatus(&conv.Status());
    out.Prepare();
    EXPECT_TRUE(conv.Execute());
    EXPECT_TRUE(conv.StopRequested());
    EXPECT_EQ(conv.calls,
              (QStringList{"Init", "BeforeConvert", "item 1", "item 2", "item 3", "AfterConvert", "Cleanup"}));
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 10/3/0")) << "a stopped run keeps its counted total";
}

TEST(ConvertEngine, FailureOutsideAnItemRunsCleanupAndReachesTheCaller)
{
    TFakeConverter conv;
    conv.available = conv.counted = 2;
    conv.failInit = true;
    TRecordingOutputer out;
    out.SetConvertStatus(&conv.Status());
    out.Prepare();
    // When Init fails, only Cleanup follows, and the start event is never sent.
    EXPECT_THROW(conv.Execute(), EDatabaseError);
    EXPECT_EQ(conv.calls, (QStringList{"Init", "Cleanup"}));
    EXPECT_TRUE(out.events.isEmpty());

    // A log file that cannot be written ends the run the same way.
    TFakeConverter conv2;
    conv2.available = conv2.counted = 3;
    conv2.failing = {1};
    TLogConvertOutputer log;
    log.SetFileName(testenv::makeTempDir() + QStringLiteral("/missing/folder/run.log"));
    log.SetConvertStatus(&conv2.Status());
    log.Prepare();
    // Item 1's error cannot be written to the log file. The resulting EInOutError escapes the
    // item, so AfterConvert is skipped but Cleanup still runs.
    EXPECT_THROW(conv2.Execute(), EInOutError);
    EXPECT_EQ(conv2.calls, (QStringList{"Init", "BeforeConvert", "item 1", "Cleanup"}));
}

TEST(ConvertEngine, ASecondOutputerReplacesTheFirst)
{
    TFakeConverter conv;
    conv.available = conv.counted = 1;
    TRecordingOutputer first, second;
    first.SetConvertStatus(&conv.Status());
    first.Prepare();
    second.SetConvertStatus(&conv.Status());
    second.Prepare();
    conv.Execute();
    // Preparing the second outputer detached the first.
    EXPECT_TRUE(first.events.isEmpty());
    EXPECT_EQ(second.events, (QStringList{"start 1/0/0", "progress 1/1/0", "finish 1/1/0"}));

    TConvertOutputer abstractOne;
    abstractOne.SetConvertStatus(&conv.Status());
    abstractOne.Prepare();
    // The base outputer's event methods throw EAbstractError.
    EXPECT_THROW(conv.Execute(), EAbstractError);
    TOutputer plain;
    // Output on a TOutputer with no file name writes nothing.
    EXPECT_NO_THROW(plain.Output(QStringLiteral("nothing without a file")));
}

TEST(ConvertEngine, FailureThatNoLaterItemEscapesStopsTheRunWithOneLineAndTheSummary)
{
    TFakeConverter conv;
    conv.available = conv.counted = 6;
    conv.failing = {1};
    conv.fatalAt = 4;
    TRecordingOutputer out;
    out.SetConvertStatus(&conv.Status());
    out.Prepare();
    EXPECT_FALSE(conv.Execute());
    // After the fatal item 4, AfterConvert is skipped and only Cleanup runs.
    EXPECT_EQ(conv.calls, (QStringList{"Init", "BeforeConvert", "item 1", "item 2", "item 3", "item 4", "Cleanup"}));
    // Item 4 gets no progress event. Instead, a message event carries the stop text, and finish
    // keeps the counted total of 6.
    EXPECT_EQ(out.events,
              (QStringList{"start 6/0/0", "error 6/0/1", "progress 6/0/1", "progress 6/1/1", "progress 6/2/1",
                           "message 6/2/1", "finish 6/2/1"}));
    // The driver's message on one line; the counted total stays.
    EXPECT_EQ(conv.Status().Message,
              QStringLiteral("The run stopped: server closed the connection unexpectedly. 2 records are converted."));

    // In the log file: the failed item, the stop line, the summary; nothing after.
    const QString logFile = testenv::makeTempDir() + QStringLiteral("/fatal.log");
    TFakeConverter conv2;
    conv2.available = conv2.counted = 3;
    conv2.fatalAt = 2;
    TLogConvertOutputer log;
    log.SetFileName(logFile);
    log.SetConvertStatus(&conv2.Status());
    log.Prepare();
    EXPECT_FALSE(conv2.Execute());
    QStringList lines = LogFileLines(logFile);
    for (QString &l : lines)
        l.remove(kStamp);
    // The fatal item writes no "Serial" lines, only the stop message followed by the summary.
    EXPECT_EQ(lines,
              (QStringList{"The run stopped: server closed the connection unexpectedly. 1 records are converted.",
                           "1 records    Elapsed: 00:00:00"}));
}
