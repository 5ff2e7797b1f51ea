// Signals that reach a command-line export at chosen moments: a second stop
// signal of any kind ends the program at once, a signal after the run's
// summary leaves the run's exit code, and a program killed part-way leaves
// no part of a file under a written file's name.
#include "blackbox/Backends.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {

// A SQLite file of dir with t(id, name, data), one row per value, and an
// export task of it into out, one file per row named by name.
QString SqliteExport(const QString &dir, const QString &out, const QMap<QString, QByteArray> &values)
{
    const QString db = dir + "/data.db", conn = testenv::uniqueName("c");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", conn);
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec("create table t (id integer primary key, name varchar(20), data blob)"));
        q.prepare("insert into t (name, data) values (?, ?)");
        for (auto it = values.begin(); it != values.end(); ++it) {
            q.addBindValue(it.key());
            q.addBindValue(it.value());
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    QDir().mkpath(out);
    return writeTask(dir, "exp", "elt", {"[SourceDB]", "DBType=SQLite", "Database=" + db}, "Export",
                     {{"FromType", "0"},
                      {"Table", "t"},
                      {"Where", "1=1 order by id"},
                      {"LobField", "data"},
                      {"NameType", "0"},
                      {"NameField", "name"},
                      {"ExtType", "1"},
                      {"Ext", "bin"},
                      {"UnloadFolder", out}});
}

// The files of folder that look written (no hidden name).
QMap<QString, QByteArray> VisibleFiles(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        out[name] = readFile(folder + "/" + name);
    return out;
}

}

// SIGTERM then SIGINT, SIGHUP then SIGTERM, ...: the first asks the run to
// stop after the record under way (each row takes a second to come), the
// second, whichever it is, ends the program at once by its own action.
TEST(RunSignals, AnySecondStopSignalEndsTheProgramAtOnce)
{
    const int pairs[][2] = {{SIGTERM, SIGINT}, {SIGHUP, SIGTERM}, {SIGINT, SIGHUP}};
    const QString table = testenv::uniqueName("qv_twosignals");
    testenv::ScopedDatabase check("QPSQL", testenv::postgres());
    ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
    QSqlQuery q(check.db);
    ASSERT_TRUE(q.exec("create table " + table + " (name varchar(40), content bytea)"));
    QMap<QString, QByteArray> values;
    for (int i = 1; i <= 4; ++i)
        values[QString("f%1").arg(i, 2, 10, QChar('0'))] = randomBytes(5000, quint32(i));
    q.prepare("insert into " + table + " values (?, ?)");
    for (auto it = values.begin(); it != values.end(); ++it) {
        q.addBindValue(it.key());
        q.addBindValue(it.value());
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    for (const auto &pair : pairs) {
        SCOPED_TRACE(QString("signal %1 then %2").arg(pair[0]).arg(pair[1]).toStdString());
        const QString dir = testenv::makeTempDir("twosignals"), out = dir + "/out", log = dir + "/run.log";
        QDir().mkpath(out);
        const QString task =
            writeTask(dir, "exp", "elt", {}, "Export",
                      {{"Table", table},
                       {"LobField", "content"},
                       {"UnloadFolder", out},
                       {"NameType", "0"},
                       {"NameField", "name"},
                       {"ExtType", "1"},
                       {"Ext", "bin"},
                       {"Query", "select name, content, pg_sleep(1) from " + table + " order by name"}});
        QProcess p;
        p.setProgram(QV_BINARY);
        p.setArguments(pgLogon() << "task=" + task << "logfile=" + log);
        p.start();
        ASSERT_TRUE(p.waitForStarted());
        for (int i = 0; i < 1500 && VisibleFiles(out).isEmpty() && p.state() == QProcess::Running; ++i)
            QThread::msleep(20);
        ASSERT_EQ(p.state(), QProcess::Running) << logLines(log).join('\n').toStdString();
        ::kill(pid_t(p.processId()), pair[0]);
        QThread::msleep(100); // the record under way has most of its second to go
        ::kill(pid_t(p.processId()), pair[1]);
        ASSERT_TRUE(p.waitForFinished(60000));
        const std::string shown = logLines(log).join('\n').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the run went on to its end\n" << shown;
        EXPECT_EQ(p.exitCode(), pair[1]) << shown;
        // What was written is whole; nothing else has a written file's name.
        const QMap<QString, QByteArray> files = VisibleFiles(out);
        EXPECT_FALSE(files.isEmpty());
        for (auto it = files.begin(); it != files.end(); ++it)
            EXPECT_EQ(it.value(), values.value(QFileInfo(it.key()).completeBaseName())) << it.key().toStdString();
    }
    q.exec("drop table " + table);
}

// A signal that comes once the summary line is written: the run completed,
// and the program ends with the run's own exit code.
TEST(RunSignals, ASignalAfterTheSummaryLeavesTheRunsExitCode)
{
    const QString dir = testenv::makeTempDir("latesignal");
    const QString task = SqliteExport(dir, dir + "/out", {{"a", "1"}, {"b", "2"}});
    int landed = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int signal = (const int[]){SIGINT, SIGTERM, SIGHUP}[attempt % 3];
        SCOPED_TRACE(QString("attempt %1, signal %2").arg(attempt).arg(signal).toStdString());
        const QString log = dir + QString("/run%1.log").arg(attempt);
        QProcess p;
        p.setProgram(QV_BINARY);
        p.setArguments({"task=" + task, "logfile=" + log});
        p.start();
        ASSERT_TRUE(p.waitForStarted());
        // The moment the summary is there, the program is closing.
        bool summary = false;
        for (int i = 0; i < 200000 && !summary; ++i) {
            summary = readFile(log).contains("Elapsed: ");
            if (!summary)
                ::usleep(200);
        }
        ASSERT_TRUE(summary);
        if (::kill(pid_t(p.processId()), signal) == 0)
            ++landed;
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList lines = logLines(log);
        EXPECT_TRUE(isSummary(lines.value(lines.size() - 1), 2)) << lines.join('\n').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    EXPECT_GT(landed, 0) << "every run had ended before its signal";
}

// Killed (SIGKILL, nothing runs after it) while a large value is being
// written: no file under a written file's name is part of a value, and an
// export run again over the folder writes them all whole.
TEST(RunSignals, AKilledExportLeavesNoPartOfAFileUnderItsName)
{
    const QString dir = testenv::makeTempDir("killed"), out = dir + "/out";
    QMap<QString, QByteArray> values;
    for (int i = 1; i <= 6; ++i)
        values[QString("v%1").arg(i)] = randomBytes(16 << 20, quint32(i));
    const QString task = SqliteExport(dir, out, values);
    QProcess p;
    p.setProgram(QV_BINARY);
    p.setArguments({"task=" + task, "logfile=" + dir + "/run.log"});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // Killed as soon as the first name shows.
    while (QDir(out).entryList(QDir::Files).isEmpty() && p.state() == QProcess::Running)
        ::usleep(100);
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QMap<QString, QByteArray> files = VisibleFiles(out);
    EXPECT_FALSE(files.isEmpty());
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_TRUE(it.value() == values.value(QFileInfo(it.key()).completeBaseName()))
            << it.key().toStdString() << " holds " << it.value().size() << " bytes, not the whole value";

    const RunResult again = runTask({}, task, dir + "/again.log");
    EXPECT_EQ(again.exitCode, 0) << logLines(dir + "/again.log").join('\n').toStdString();
    QMap<QString, QByteArray> expected;
    for (auto it = values.begin(); it != values.end(); ++it)
        expected[it.key() + ".bin"] = it.value();
    EXPECT_TRUE(VisibleFiles(out) == expected);
}
