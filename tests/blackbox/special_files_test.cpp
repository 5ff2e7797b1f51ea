// A folder holding something that is not a regular file (a named pipe): the
// import must not wait on it forever; that entry fails alone with its name in
// the log, the other files are stored and the run ends with exit code 2.
#include "blackbox/Backends.h"

#include <QSqlQuery>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

TEST(SpecialFiles, NamedPipeInTheFolderFailsAlone)
{
    const QString dir = testenv::makeTempDir("fifo");
    const QString db = dir + "/data.db", files = dir + "/files", log = dir + "/run.log";
    writeFile(db, {});
    writeFile(files + "/a.bin", "a");
    writeFile(files + "/z.bin", "z");
    const QString pipe = files + "/pipe.bin";
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (name varchar(20), content blob);", dir + "/c.log").exitCode, 0);
    const QString task = dir + "/imp.ilt";
    writeIni(task, {"[Import]", "Table=t", "LobField=content", "LoadFolder=" + files, "NameField=name"});
    RunOptions o;
    o.timeoutMs = 30000;
    const RunResult r = runTask(logon, task, log, o);
    const QStringList lines = logLines(log);
    ASSERT_FALSE(r.crashed) << "the run did not end within 30 s:\n" << lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(pipe)) << lines.join('\n').toStdString();
    EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 2, 1)) << lines.join('\n').toStdString();
}

// A file still being written while the import reads it: what was read is a
// cut copy, so the file fails instead of being stored cut with exit code 0.
TEST(SpecialFiles, AFileGrowingWhileItIsReadFailsAlone)
{
    for (const testenv::Backend &s : testenv::backends({"SQLite", "OdbcSqlite"})) {
        SCOPED_TRACE(s.title);
        const QString dir = testenv::makeTempDir("grow");
        const QString db = dir + "/data.db", files = dir + "/files", log = dir + "/run.log";
        writeFile(db, {});
        writeFile(files + "/done.bin", "done");
        const QString growing = files + "/growing.bin";
        writeFile(growing, QByteArray(64 * 1024 * 1024, 'x'));
        const QString table = testenv::uniqueName("qvgrow");
        const QStringList logon = testenv::cmdLogon(s, db);
        ASSERT_EQ(
            runSql(logon, dir, "create table " + table + " (name varchar(20), content blob);", dir + "/c.log").exitCode,
            0);
        const QString task = dir + "/imp.ilt";
        writeIni(task, {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name"});
        // Appends a byte at a time for as long as the run lasts.
        std::atomic<bool> stop{false};
        const int fd = ::open(QFile::encodeName(growing).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        std::thread writer([&stop, fd] {
            while (!stop)
                (void)!::write(fd, "y", 1);
        });
        const RunResult r = runTask(logon, task, log);
        stop = true;
        writer.join();
        ::close(fd);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, 2) << lines.join('\n').toStdString();
        const qsizetype at = lines.indexOf(growing);
        ASSERT_GE(at, 0) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.value(at + 1).contains("changed while it was read")) << lines.value(at + 1).toStdString();
        EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 1, 1)) << lines.join('\n').toStdString();

        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", testenv::uniqueName("chk"));
        c.setDatabaseName(QLatin1String(s.label) == "SQLite" ? db : testenv::serversDir() + "/odbc_sqlite.db");
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("select name from " + table)) << q.lastError().text().toStdString();
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        EXPECT_EQ(names, QStringList{"done"});
        q.finish();
        QSqlQuery(c).exec("drop table " + table);
    }
}
