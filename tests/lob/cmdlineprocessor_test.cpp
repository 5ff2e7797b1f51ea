/*
 * These tests drive the command-line processor through a subclass whose Process runs a lambda from
 * the test. Execute parses "name=value" parameters, attaches log appenders for the "cmdline"
 * logger, runs Process and turns the outcome into an exit code: 0 when completed, 2 when some
 * items failed, and 1 when the run failed or threw. The tests also cover parameter lookup rules,
 * which log levels reach the file, when appenders are removed, how an unwritable log file stops a
 * run, and how Qt messages are routed while a log file is open.
 */
#include "lob/UCmdLineProcessor.h"
#include "platform/Exceptions.h"
#include "shell/ULog.h"
#include "support/TestEnv.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A processor whose Process is given by the test.
class ScriptedProcessor : public TCmdLineProcessor {
public:
    std::function<bool(ScriptedProcessor &)> body;
    // With no body set, Process returns false.
    bool Process() override { return body ? body(*this) : false; }
    // Fail and ItemErrors expose the protected outcome setters to the test lambdas.
    void Fail() { SetFailed(); }
    void ItemErrors() { SetItemErrors(); }
};

QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Log lines end in CR LF. Splitting on CR LF and dropping empty entries removes the trailing
    // one.
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split("\r\n");
    lines.removeAll(QString());
    for (QString &l : lines)
        l = l.mid(l.indexOf("] ") + 2);
    return lines;
}

}

TEST(CmdLineProcessor, ParamsAreNameValueLinesLookedUpWithoutCase)
{
    ScriptedProcessor p;
    // "TASK" and "task" count as one name, and the first one wins. "noequals" has an empty value.
    // The value of "LogFile=  " is trimmed to empty. "x=1=2" splits at its first '=' only. All
    // five entries are kept, and an empty list fails to parse.
    ASSERT_TRUE(p.ParseParams({"TASK=a.ilt", "task=b.ilt", "noequals", "LogFile=  ", "x=1=2"}));
    EXPECT_EQ(p.ParamValue("task"), "a.ilt"); // the first one counts
    EXPECT_EQ(p.ParamValue("x"), "1=2");
    EXPECT_EQ(p.ParamValue("noequals"), "");
    EXPECT_EQ(p.LogFile(), "");
    EXPECT_EQ(p.Params().size(), 5);
    EXPECT_FALSE(ScriptedProcessor().ParseParams({}));
}

TEST(CmdLineProcessor, LogsInfoAndErrorButNotDebugToTheLogFile)
{
    const QString log = testenv::makeTempDir() + "/p.log";
    ScriptedProcessor p;
    p.body = [](ScriptedProcessor &self) {
        self.Logger()->LogDebug("hidden");
        self.Logger()->LogInfo("shown");
        self.Logger()->LogError("bad");
        return true;
    };
    // The spaces around the log path are trimmed, as LogFile() shows.
    EXPECT_TRUE(p.Execute({"logfile= " + log + " "}));
    EXPECT_EQ(p.LogFile(), log);
    EXPECT_EQ(fileLines(log), (QStringList{"[info]\tshown", "[error]\tbad"}));
    EXPECT_EQ(p.ExitCode(), ecCompleted);
}

TEST(CmdLineProcessor, ExitCodeFollowsTheOutcome)
{
    struct Case {
        const char *what;
        std::function<bool(ScriptedProcessor &)> body;
        bool result;
        int exitCode;
    } cases[] = {
        {"clean", [](ScriptedProcessor &) { return true; }, true, 0},
        {"item errors",
         [](ScriptedProcessor &s) {
             s.ItemErrors();
             return true;
         },
         true, 2},
        {"failed wins over item errors",
         [](ScriptedProcessor &s) {
             s.ItemErrors();
             s.Fail();
             return true;
         },
         true, 1},
        {"raises", [](ScriptedProcessor &) -> bool { throw Exception("boom"); }, false, 1},
    };
    for (const auto &c : cases) {
        ScriptedProcessor p;
        p.body = c.body;
        // An empty logfile value means no log file is written, so these runs log to standard error
        // only.
        EXPECT_EQ(p.Execute({"logfile="}), c.result) << c.what;
        EXPECT_EQ(p.ExitCode(), c.exitCode) << c.what;
    }
}

TEST(CmdLineProcessor, AnExceptionIsLoggedAsOneErrorLine)
{
    const QString log = testenv::makeTempDir() + "/e.log";
    ScriptedProcessor p;
    p.body = [](ScriptedProcessor &) -> bool { throw Exception("Exception on something."); };
    EXPECT_FALSE(p.Execute({"logfile=" + log}));
    // The exception text becomes the message of a single error line, written unchanged.
    EXPECT_EQ(fileLines(log), QStringList{"[error]\tException on something."});
}

TEST(CmdLineProcessor, TheAppenderLeavesTheCmdlineLoggerWithTheProcessor)
{
    TLogger *logger = TLog::GetLogger("cmdline");
    const int before = logger->Appenders.size();
    {
        ScriptedProcessor p;
        p.Execute({"logfile=" + testenv::makeTempDir() + "/a.log"});
        // A log file adds exactly one appender to the shared "cmdline" logger while the processor
        // exists.
        EXPECT_EQ(logger->Appenders.size(), before + 1);
    }
    EXPECT_EQ(logger->Appenders.size(), before);
    {
        // Without a log file there is also the standard-error appender.
        ScriptedProcessor p;
        p.Execute({"logfile="});
        EXPECT_EQ(logger->Appenders.size(), before + 2);
    }
    EXPECT_EQ(logger->Appenders.size(), before);
    // Logging after both processors are destroyed shows that no appender pointer was left behind
    // in the shared logger.
    logger->LogError("nobody listens"); // must not touch a freed appender
}

TEST(CmdLineProcessor, AnUnwritableLogFileFailsTheRunAndStopsIt)
{
    const QString log = testenv::makeTempDir() + "/missing/folder/p.log";
    bool ranOn = false;
    ScriptedProcessor p;
    p.body = [&](ScriptedProcessor &self) {
        self.Logger()->LogInfo("first line");
        ranOn = true;
        return true;
    };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.Execute({"logfile=" + log}));
    const std::string err = testing::internal::GetCapturedStderr();
    // ranOn stays false, so the run ended at the first LogInfo call or before it, and the code
    // after it never ran.
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(p.ExitCode(), ecFailed);
    EXPECT_NE(err.find(log.toStdString()), std::string::npos) << err;
}

// With a log file nothing may reach standard error: Qt's warnings (which only
// echo a failure the run reports itself) stay out of the log file, its
// critical messages land there as errors; the processor's end restores Qt's handler.
TEST(CmdLineProcessor, QtMessagesGoToTheLogsWhenALogFileIsGiven)
{
    const QString log = testenv::makeTempDir() + "/qt.log";
    // Qt lets you read the current message handler only by installing another. Installing nullptr
    // returns the old handler, which is then put back at once.
    const QtMessageHandler before = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(before);
    {
        ScriptedProcessor p;
        p.body = [](ScriptedProcessor &) {
            qWarning("QSqlQuery::exec: database not open");
            qCritical("a critical message");
            return true;
        };
        EXPECT_TRUE(p.Execute({"logfile=" + log}));
    }
    // The warning is left out and the critical message becomes one error line.
    EXPECT_EQ(fileLines(log), QStringList{"[error]\ta critical message"});
    const QtMessageHandler after = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(after);
    EXPECT_EQ(after, before);
}
