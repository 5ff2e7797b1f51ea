// What an export finds at a file's name: a new name gets the value, an older
// file is replaced only by a complete value (keeping its access rights), a
// symbolic link is replaced and never written through, a device is written in
// place, a folder fails that row alone. On a disk that fills up, the file that
// does not fit leaves nothing behind: neither a part of the value under a new
// name nor a change to the older file, and no temporary file.
#include "blackbox/Backends.h"
#include "support/SmallFileSystem.h"

#include <QFileInfo>
#include <QThread>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {

struct Row {
    QString name;
    QByteArray value;
};

// An SQLite database with t(name, data) and an export task of it to folder.
QString MakeExport(const QString &dir, const QString &folder, const QList<Row> &rows)
{
    const QString db = dir + "/data.db";
    const QString conn = testenv::uniqueName("c");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", conn);
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec("create table t (id integer primary key, name varchar(20), data blob)"));
        q.prepare("insert into t (name, data) values (?, ?)");
        for (const Row &r : rows) {
            q.addBindValue(r.name);
            q.addBindValue(r.value);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    const QString task = dir + "/exp.elt";
    writeIni(task,
             {"[SourceDB]", "DBType=SQLite", "Database=" + db, "[Export]", "FromType=0", "Table=t", "LobField=data",
              "NameType=0", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + folder});
    return task;
}

mode_t ModeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

}

TEST(ExportTargets, WhatIsAtTheNameDecidesHowTheValueIsWritten)
{
    const QString dir = testenv::makeTempDir("targets"), out = dir + "/out", outside = testenv::makeTempDir("outside");
    const QList<Row> rows = {{"new", randomBytes(5000, 1)},
                             {"older", randomBytes(70000, 2)},
                             {"link", randomBytes(3000, 3)},
                             {"dangling", "to a link that points nowhere"},
                             {"folder", "x"},
                             {"empty", QByteArray()}};
    const QString task = MakeExport(dir, out, rows);
    writeFile(out + "/older.bin", "an older value, longer than nothing");
    ASSERT_TRUE(QFile::setPermissions(out + "/older.bin", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    writeFile(outside + "/target.bin", "outside");
    ASSERT_TRUE(QFile::link(outside + "/target.bin", out + "/link.bin"));
    ASSERT_TRUE(QFile::link(outside + "/missing.bin", out + "/dangling.bin"));
    ASSERT_TRUE(QDir().mkpath(out + "/folder.bin"));
    const QString log = dir + "/run.log";

    const RunResult r = runTask({}, task, log);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_FALSE(r.crashed);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), 5, 1)) << shown;
    EXPECT_TRUE(lines.filter("\"" + out + "/folder.bin\"").size() == 1) << "the folder's row names it:\n" << shown;

    EXPECT_EQ(fileTree(out),
              (QMap<QString, QByteArray>{{"new.bin", rows[0].value},
                                         {"older.bin", rows[1].value},
                                         {"link.bin", rows[2].value},
                                         {"dangling.bin", rows[3].value},
                                         {"empty.bin", {}}}))
        << "a temporary file is left, or a value is not whole";
    EXPECT_EQ(ModeOf(out + "/older.bin") & 0777, 0600u) << "the replaced file's access rights";
    EXPECT_TRUE(S_ISREG(ModeOf(out + "/link.bin")) && S_ISREG(ModeOf(out + "/dangling.bin")))
        << "the links are not replaced by files";
    EXPECT_TRUE(QFileInfo(out + "/folder.bin").isDir());
    EXPECT_EQ(fileTree(outside), (QMap<QString, QByteArray>{{"target.bin", "outside"}})) << "written through a link";
}

// A device node of our own (a copy of /dev/null): written in place, never
// replaced or removed, even when another row fails.
TEST(ExportTargets, ADeviceAtTheNameIsWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const QString dir = testenv::makeTempDir("device"), out = dir + "/out";
    const QString task = MakeExport(dir, out, {{"null", randomBytes(10000, 4)}, {"after", "after"}});
    QDir().mkpath(out);
    if (::mknod(QFile::encodeName(out + "/null.bin").constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    const RunResult r = runTask({}, task, dir + "/run.log");
    EXPECT_EQ(r.exitCode, 0) << logLines(dir + "/run.log").join('\n').toStdString();
    EXPECT_TRUE(S_ISCHR(ModeOf(out + "/null.bin"))) << "the device was replaced or removed";
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"after.bin", "null.bin"}));
}

// The disk fills up at the third value, once at a new name and once at the
// name of an older file: the run stops there and names the file; the two
// values before it are whole; the third leaves no trace.
TEST(ExportTargets, AValueThatDoesNotFitLeavesNothingBehind)
{
    struct Case {
        const char *what;
        bool older; // an older file stands at the third value's name
    };
    for (const Case &c : {Case{"a new name", false}, Case{"an older file's name", true}}) {
        SCOPED_TRACE(c.what);
        testenv::SmallFileSystem fs("2m");
        QV_REQUIRE_MOUNTED(fs);
        const QString dir = testenv::makeTempDir("fullexport"), out = fs.path + "/out", log = dir + "/run.log";
        const QList<Row> rows = {{"a", randomBytes(700000, 1)},
                                 {"b", randomBytes(700000, 2)},
                                 {"c", randomBytes(900000, 3)},
                                 {"d", "small"}};
        const QString task = MakeExport(dir, out, rows);
        QDir().mkpath(out);
        QMap<QString, QByteArray> expected = {{"a.bin", rows[0].value}, {"b.bin", rows[1].value}};
        if (c.older) {
            writeFile(out + "/c.bin", "the older c");
            expected["c.bin"] = "the older c";
        }
        const RunResult r = runTask({}, task, log);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_NE(r.exitCode, 0) << shown;
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(lines.filter("\"" + out + "/c.bin\"").filter("No space left on device").size(), 1) << shown;
        EXPECT_EQ(fileTree(out), expected);
    }
}

// A value past the file size limit (ulimit -f), or one written into a pipe
// whose reader has gone, fails its row alone: the program is not killed by
// the system's signal with a part of the file left and no summary logged.
TEST(ExportTargets, AFileSizeLimitOrAClosedPipeFailsTheRowAlone)
{
    const struct {
        const char *what;
        const char *reason;
        bool pipe;
    } cases[] = {{"a file size limit", "File too large", false}, {"a pipe whose reader has gone", "Broken pipe", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir("limits"), out = dir + "/out", log = dir + "/run.log";
        const QList<Row> rows = {{"a", randomBytes(1000, 1)}, {"b", randomBytes(300000, 2)}, {"c", "after"}};
        const QString task = MakeExport(dir, out, rows);
        QDir().mkpath(out);
        RunOptions options;
        QStringList expected = {"a.bin", "c.bin"};
        if (c.pipe) {
            // Opened for reading and closed again at once: the export's writes find no reader.
            ASSERT_EQ(::mkfifo(QFile::encodeName(out + "/b.bin").constData(), 0644), 0);
            options.launcher = {"sh", "-c", "(exec 3<\"$0\"/b.bin; exec 3<&-) & shift; exec \"$@\"", out, "sh"};
            expected = {"a.bin", "b.bin", "c.bin"};
        } else {
            options.launcher = {"sh", "-c", "ulimit -f 100 && exec \"$@\"", "sh"};
        }
        const RunResult r = runTask({}, task, log, options);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_FALSE(r.crashed) << shown;
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_EQ(lines.filter("Cannot write file \"" + out + "/b.bin\". " + c.reason).size(), 1) << shown;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(isSummary(lines.last(), 2, 1)) << shown;
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), expected);
        EXPECT_EQ(readFile(out + "/a.bin"), rows[0].value);
        EXPECT_EQ(readFile(out + "/c.bin"), "after");
    }
}

// The run's own log file inside the export folder: a row whose file would be
// the log (by its name, or by another spelling of it: a hard link) fails
// naming it, as a file of the database does; the log stays the log.
TEST(ExportTargets, TheRunsLogFileIsNeverReplacedByARow)
{
    const struct {
        const char *what;
        const char *logName; // in the export folder
        const char *rowName; // the row's file: <rowName>.log
        bool hardLink;       // rowName.log is made a hard link to the log first
    } cases[] = {{"the log's name", "run.log", "run", false}, {"a hard link to the log", "run.log", "twin", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir("logtarget"), out = dir + "/out";
        QString task = MakeExport(dir, out, {{"a", "first"}, {c.rowName, "the row's value"}, {"z", "last"}});
        QDir().mkpath(out);
        writeIni(task,
                 QString::fromLocal8Bit(readFile(task))
                     .split("\r\n", Qt::SkipEmptyParts)
                     .replaceInStrings(QRegularExpression("^Ext=bin$"), "Ext=log"));
        const QString log = out + "/" + c.logName, row = out + "/" + c.rowName + ".log";
        writeFile(log, "[2026-01-01 00:00:00:000] an earlier run\r\n");
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(row).constData()), 0);
        }
        const RunResult r = runTask({}, task, log);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_EQ(r.exitCode, 2) << shown;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "an earlier run") << shown;
        EXPECT_EQ(lines.filter("The file \"" + row + "\" is the log file of this run and is not written.").size(), 1)
            << shown;
        EXPECT_TRUE(isSummary(lines.last(), 2, 1)) << shown;
        EXPECT_EQ(readFile(out + "/a.log"), "first");
        EXPECT_EQ(readFile(out + "/z.log"), "last");
    }
}

// A named pipe at a row's file name: written while a program reads it; with
// no reader the row fails saying so and the run goes on, instead of waiting
// for ever (with a read-only transaction open on the server meanwhile).
TEST(ExportTargets, APipeAtTheNameIsWrittenOnlyWhileAProgramReadsIt)
{
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a program reads the pipe" : "no program reads the pipe");
        const QString dir = testenv::makeTempDir("pipetarget"), out = dir + "/out", log = dir + "/run.log";
        const QList<Row> rows = {{"a", "first"}, {"p", randomBytes(200000, 7)}, {"z", "last"}};
        const QString task = MakeExport(dir, out, rows);
        QDir().mkpath(out);
        ASSERT_EQ(::mkfifo(QFile::encodeName(out + "/p.bin").constData(), 0644), 0);
        RunOptions options;
        options.timeoutMs = 60000;
        if (reader) // waits in its open for the export to come
            options.launcher = {"sh", "-c", "cat \"$0\"/p.bin > \"$0\"/../read.bin & shift; exec \"$@\"", out, "sh"};
        const RunResult r = runTask({}, task, log, options);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        ASSERT_FALSE(r.crashed) << "the run did not end:\n" << shown;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(readFile(out + "/a.bin"), "first");
        EXPECT_EQ(readFile(out + "/z.bin"), "last");
        EXPECT_TRUE(S_ISFIFO(ModeOf(out + "/p.bin")));
        if (reader) {
            EXPECT_EQ(r.exitCode, 0) << shown;
            EXPECT_TRUE(isSummary(lines.last(), 3)) << shown;
            for (int i = 0; i < 100 && readFile(dir + "/read.bin").size() < rows[1].value.size(); ++i)
                QThread::msleep(50); // cat may still be writing its copy
            EXPECT_EQ(readFile(dir + "/read.bin"), rows[1].value);
        } else {
            EXPECT_EQ(r.exitCode, 2) << shown;
            EXPECT_EQ(lines
                          .filter("Cannot write file \"" + out
                                  + "/p.bin\". No program reads the pipe at that name, so nothing can be written to it")
                          .size(),
                      1)
                << shown;
            EXPECT_TRUE(isSummary(lines.last(), 2, 1)) << shown;
        }
    }
}
