/*
 * Tests the logging layer: named loggers from TLog, level thresholds on appenders, file appenders
 * that stamp lines and append them with CR LF, and a memory appender that trims its text. A logger
 * prefixes each message with a level tag and a tab, then passes it to every attached appender
 * whose Level is at or below the message level. Appenders are attached by pointer and leave their
 * loggers when destroyed. Each test that attaches appenders uses a uniquely named logger, so it
 * receives no other test's lines, except for the global logger, which also feeds the debug log.
 */
#include "platform/Exceptions.h"
#include "platform/URttiUtil.h"
#include "shell/UDebugHelper.h"
#include "shell/UFileLogAppender.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// Keeps each delivered line, so tests can compare exactly what a logger passed on.
class RecordingAppender : public TLogAppender {
public:
    QStringList lines;
    void Append(const QString &line) override { lines.append(line); }
};

using testenv::readFile;

// A locale whose short time format separates with ".".
QLocale dotLocale()
{
    return QLocale(QLocale::Finnish, QLocale::Finland);
}
}

TEST(Logging, MessageLineTagsAndLevelThresholds)
{
    TLogger *logger = TLog::GetLogger(testenv::uniqueName(QStringLiteral("lg")));
    RecordingAppender at[4];
    for (int i = 0; i < 4; ++i) {
        at[i].Level = quint8(i);
        logger->AddAppender(&at[i]);
    }
    // Level 2 is warn: appenders with Level 0 to 2 receive it, and the one at 3 does not.
    logger->LogAt(2, QStringLiteral("careful"));
    EXPECT_EQ(at[0].lines, QStringList{QStringLiteral("[warn]\tcareful")});
    EXPECT_EQ(at[2].lines, QStringList{QStringLiteral("[warn]\tcareful")});
    EXPECT_TRUE(at[3].lines.isEmpty());

    // Level 7 has no tag of its own and is written as debug, yet it still passes the threshold of
    // 3 by its number.
    logger->LogAt(7, QStringLiteral("odd"));
    EXPECT_EQ(at[3].lines, QStringList{QStringLiteral("[debug]\todd")});

    struct Case {
        quint8 level;
        const char *line;
    } cases[] = {{0, "[debug]\tx"}, {1, "[info]\tx"},  {2, "[warn]\tx"},
                 {3, "[error]\tx"}, {4, "[fatal]\tx"}, {5, "[debug]\tx"}};
    // Levels 0 to 4 map to debug, info, warn, error and fatal, and 5 falls back to debug.
    for (const Case &c : cases)
        EXPECT_EQ(TLogger::FormatLogText(c.level, QStringLiteral("x")), QString::fromLatin1(c.line));

    RecordingAppender errOnly;
    errOnly.UseErrorLevel();
    logger->AddAppender(&errOnly);
    logger->LogInfo(QStringLiteral("i"));
    logger->LogError(QStringLiteral("e"));
    logger->LogDebug(QStringLiteral("d"));
    EXPECT_EQ(errOnly.lines, QStringList{QStringLiteral("[error]\te")});
    // at[1] already holds the warn line and "odd", so mid(2) skips them; its threshold of 1 lets
    // info and error through but not debug.
    EXPECT_EQ(at[1].lines.mid(2), (QStringList{QStringLiteral("[info]\ti"), QStringLiteral("[error]\te")}));
}

TEST(Logging, NamedLoggersAreCaseInsensitiveSingletons)
{
    EXPECT_EQ(TLog::GetLogger(QStringLiteral("global")), TLog::GlobalLogger());
    EXPECT_EQ(TLog::GetLogger(QStringLiteral("CMDLINE")), TLog::GetLogger(QStringLiteral("cmdline")));
    EXPECT_NE(TLog::GetLogger(QStringLiteral("cmdline")), TLog::GlobalLogger());
}

TEST(Logging, FreedAppenderLeavesItsLoggers)
{
    TLogger *logger = TLog::GetLogger(testenv::uniqueName(QStringLiteral("lg")));
    auto appender = std::make_unique<RecordingAppender>();
    logger->AddAppender(appender.get());
    TLog::GlobalLogger()->AddAppender(appender.get());
    // Destroying the appender detaches it from both loggers it was added to, so the later LogError
    // calls reach no freed object.
    appender.reset();
    EXPECT_TRUE(logger->Appenders.isEmpty());
    logger->LogError(QStringLiteral("nobody listens"));
    TLog::GlobalLogger()->LogError(QStringLiteral("still fine"));
}

TEST(Logging, TimeStampUsesTheGivenTimeSeparator)
{
    const QDateTime t(QDate(2019, 1, 10), QTime(14, 5, 9, 42));
    // Every separator in the time part comes from the locale, including the one before the
    // milliseconds.
    EXPECT_EQ(FormatLogTimeStamp(t, QLocale::c()), QStringLiteral("2019-01-10 14:05:09:042"));
    EXPECT_EQ(FormatLogTimeStamp(t, dotLocale()), QStringLiteral("2019-01-10 14.05.09.042"));
    EXPECT_EQ(LocaleTimeSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral(":"));
}

TEST(Logging, FileLinesAreAppendedWithStampAndCrLf)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("log"));
    const QString file = dir + QStringLiteral("/run.log");
    // The first line is stamped with the dot locale, and the appender's line with the C locale, so
    // the pattern checks both kinds of separators.
    AppendLogLine(file, QStringLiteral("first"), dotLocale());
    TLogger *logger = TLog::GetLogger(testenv::uniqueName(QStringLiteral("lg")));
    std::unique_ptr<TFileLogAppender> appender(TFileLogAppender::CreateForFile(file));
    // A new file appender starts at Level 0, so the info line passes.
    EXPECT_EQ(appender->Level, 0);
    appender->Locale = QLocale::c();
    logger->AddAppender(appender.get());
    logger->LogInfo(QStringLiteral("caf\u00e9"));
    AppendLogLine(QString(), QStringLiteral("nowhere")); // no file, no error

    const QString text = QString::fromLocal8Bit(readFile(file));
    const QRegularExpression re(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\] first\r\n"
                       "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] \\[info\\]\tcaf\u00e9\r\n$"));
    EXPECT_TRUE(re.match(text).hasMatch()) << text.toStdString();

    TFileLogAppender silent;
    silent.Append(QStringLiteral("x")); // empty file name writes nothing

    // A missing folder is an I/O error that reaches the caller of the logger.
    const QString bad = dir + QStringLiteral("/missing/run.log");
    // The live appender is redirected into a missing folder; the failure then surfaces from
    // LogError as EInOutError instead of being swallowed.
    appender->FileName = bad;
    try {
        logger->LogError(QStringLiteral("lost?"));
        ADD_FAILURE();
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
    }
    // A 300-character file name fails as well.
    EXPECT_THROW(AppendLogLine(dir + QLatin1Char('/') + QString(300, QLatin1Char('L')), QStringLiteral("x")),
                 EInOutError);
}

TEST(Logging, ConcurrentWritersNeverInterleave)
{
    const QString file = testenv::makeTempDir(QStringLiteral("log")) + QStringLiteral("/mt.log");
    const QString payload(2000, QLatin1Char('p'));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each append 50 lines of 2001 characters to the same file. Any interleaved
        // write would leave some line without its full run of p's before the CR.
        threads.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < 50; ++i)
                AppendLogLine(file, QString::number(t) + payload);
        }));
        threads.back()->start();
    }
    for (auto &th : threads)
        th->wait();
    const QList<QByteArray> lines = readFile(file).split('\n');
    ASSERT_EQ(lines.size(), 201); // 200 lines and the empty rest after the last break
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(lines.at(i).endsWith(QByteArray(2000, 'p') + '\r')) << i;
}

// AppendCount counts appends since the last length check. The check runs only on the append after
// 1000 of them, so the text may exceed MaxChars in between.
TEST(Logging, MemoryLogTrimsOnThe1001stAppend)
{
    TMemoryLogAppender log;
    log.MaxChars = 1024;
    log.Locale = QLocale::c();
    const QString msg(100 - 24 - 2, QLatin1Char('m')); // stamp (23) + tab + msg + CR LF = 100 characters
    for (int i = 0; i < 1000; ++i)
        log.Append(msg);
    EXPECT_EQ(log.Lines.size(), 1000);
    // 1000 lines of 100 characters make 100000, far above MaxChars, and the text has not been cut
    // yet.
    EXPECT_EQ(log.GetText().size(), 100000);
    EXPECT_EQ(log.AppendCount, 1000);
    log.Append(msg); // the 1,001st append runs the check
    // The check resets the counter and cuts the text to exactly MaxChars. The cut text starts with
    // dots and keeps the newest line at its end.
    EXPECT_EQ(log.AppendCount, 0);
    const QString text = log.GetText();
    EXPECT_EQ(text.size(), 1024);
    EXPECT_TRUE(text.startsWith(QStringLiteral("......")));
    EXPECT_TRUE(text.endsWith(msg + QStringLiteral("\r\n")));

    // Until the next check the text grows again without a cut.
    for (int i = 0; i < 1000; ++i)
        log.Append(msg);
    EXPECT_GT(log.GetText().size(), 1024);
    log.Append(msg);
    EXPECT_EQ(log.GetText().size(), 1024);

    log.Clear();
    EXPECT_EQ(log.GetText(), QString());
    EXPECT_EQ(log.AppendCount, 0); // Clear does not touch the counter

    // When MaxChars is left unset, all 1500 lines are kept and AppendCount stays 0, so nothing is
    // counted or trimmed.
    TMemoryLogAppender unlimited;
    for (int i = 0; i < 1500; ++i)
        unlimited.Append(QStringLiteral("x"));
    EXPECT_EQ(unlimited.Lines.size(), 1500);
    EXPECT_EQ(unlimited.AppendCount, 0);
}

TEST(Logging, MemoryLineFormat)
{
    TMemoryLogAppender log;
    log.Locale = dotLocale();
    // A memory line is the stamp, a tab, the given line and CR LF; here the given line already
    // carries its level tag.
    log.Append(QStringLiteral("[info]\thello"));
    const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\t\\[info\\]\thello\r\n$"));
    EXPECT_TRUE(re.match(log.GetText()).hasMatch()) << log.GetText().toStdString();
}

TEST(Logging, DebugLogIsAttachedToGlobalAndCatchesClassLookupErrors)
{
    // The debug log is a shared memory appender at Level 0, attached to the global logger.
    TMemoryLogAppender *debugLog = TDebugHelper::DebugLog();
    ASSERT_NE(debugLog, nullptr);
    EXPECT_EQ(debugLog->Level, 0);
    EXPECT_EQ(debugLog->MaxChars, 524288);
    EXPECT_TRUE(TLog::GlobalLogger()->Appenders.contains(debugLog));

    TLog::GlobalLogger()->LogDebug(QStringLiteral("marker-debug"));
    EXPECT_TRUE(TDebugHelper::GetDebugLogText().contains(QStringLiteral("\t[debug]\tmarker-debug\r\n")));

    // The failed class lookup is logged as an error on the global logger before Exception is
    // thrown, which is how it lands in the debug log.
    EXPECT_THROW(TRttiUtil::CreateObjectByName(QStringLiteral("UNope.TNope")), Exception);
    EXPECT_TRUE(TDebugHelper::GetDebugLogText().contains(
        QStringLiteral("\t[error]\tCan not find class type: UNope.TNope\r\n")));

    TDebugHelper::ClearDebugLog();
    EXPECT_EQ(TDebugHelper::GetDebugLogText(), QString());
}
