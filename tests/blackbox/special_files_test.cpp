// A folder holding something that is not a regular file (a named pipe): the
// import must not wait on it forever; that entry fails alone with its name in
// the log, the other files are stored and the run ends with exit code 2. The
// same for a socket where an export writes, and for a file too large for the
// memory the program may take.
#include "blackbox/Backends.h"

#include <QSqlQuery>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A socket where an export row's file goes: the row fails with a message of
// its own (not the one of a pipe without a reader), the socket stays, the
// other rows are written.
TEST(SpecialFiles, ASocketAtAnExportedFilesNameFailsAlone)
{
    const QString dir = testenv::makeTempDir("sock"), out = dir + "/out", log = dir + "/run.log";
    const QString db = dir + "/data.db";
    writeFile(db, {});
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir,
                     "create table t (id int, name varchar(20), content blob);\n"
                     "insert into t values (1, 'a', x'61'), (2, 'sock', x'62'), (3, 'z', x'7a');",
                     dir + "/c.log")
                  .exitCode,
              0);
    QDir().mkpath(out);
    const QString socketPath = out + "/sock.bin";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const QString task = writeTask(dir, "exp", "elt", {}, "Export",
                                   {{"Table", "t"},
                                    {"Where", "1=1 order by id"},
                                    {"LobField", "content"},
                                    {"NameType", "0"},
                                    {"NameField", "name"},
                                    {"ExtType", "1"},
                                    {"Ext", "bin"},
                                    {"UnloadFolder", out}});
    const RunResult r = runTask(logon, task, log);
    ::close(s);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 2) << shown;
    const qsizetype at = lines.indexOf("Serial: 2");
    ASSERT_GE(at, 0) << shown;
    EXPECT_EQ(lines.value(at + 1),
              "Cannot write file \"" + socketPath
                  + "\". A socket is at that name; a socket can not be opened as a file. On "
                    "Save LOB to file.")
        << shown;
    struct stat st {};
    ASSERT_EQ(::lstat(encoded.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(readFile(out + "/a.bin"), "a");
    EXPECT_EQ(readFile(out + "/z.bin"), "z");
}

// A file larger than the memory the program may take (ulimit -v) fails
// alone, named with its size, instead of with a bare "std::bad_alloc".
TEST(SpecialFiles, AFileOverTheMemoryLimitFailsAloneNamedWithItsSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own reservations do not fit under a memory limit";
#else
    const QString dir = testenv::makeTempDir("nomem");
    const QString db = dir + "/data.db", files = dir + "/files", log = dir + "/run.log";
    writeFile(db, {});
    writeFile(files + "/a.bin", "a");
    writeFile(files + "/z.bin", "z");
    const QString big = files + "/big.bin";
    const qint64 size = 900ll << 20; // under SQLite's value limit, over the memory left
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size)); // no blocks: the size alone
    }
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (name varchar(20), content blob);", dir + "/c.log").exitCode, 0);
    const QString task = dir + "/imp.ilt";
    writeIni(task, {"[Import]", "Table=t", "LobField=content", "LoadFolder=" + files, "NameField=name"});
    RunOptions o;
    o.launcher = {"sh", "-c", "ulimit -v 600000 && exec \"$@\"", "sh"};
    const RunResult r = runTask(logon, task, log, o);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 2) << shown;
    const qsizetype at = lines.indexOf(big);
    ASSERT_GE(at, 0) << shown;
    EXPECT_EQ(lines.value(at + 1),
              QString("The file \"%1\" (%2 bytes) does not fit in the memory the program can "
                      "take; it is not stored.")
                  .arg(big)
                  .arg(size))
        << shown;
    EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 2, 1)) << shown;
#endif
}
