// A run whose connection the server ends, or whose database or target disk
// fills up, stops at once: one line names the database's or the system's
// message and how many records are really stored or written, the summary is
// still written, the exit code is 1, and nothing goes to standard error. The
// log must tell the truth: every file it calls stored is in the table (or the
// folder), every other one is named or lies at or after the "from ... on" point.
#include "blackbox/Backends.h"
#include "support/CuttingProxy.h"
#include "support/SmallFileSystem.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <pwd.h>
#include <thread>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {

struct StopLine {
    int count = -1;   // records stored or written
    QString fromItem; // the first file (or serial) that is not stored for sure; empty when none
    QString unsureTo; // the last file that may be stored too; empty when none is unsure
};

// The one "The run stopped: ..." line, read apart; fails the test when there
// is not exactly one. An import names the first file not stored, or the
// file(s) whose storing the broken connection left unknown.
StopLine readStopLine(const QStringList &lines, const QString &verb, const QString &fromWord)
{
    StopLine out;
    const QStringList stops = lines.filter(QRegularExpression("^The run stopped: "));
    EXPECT_EQ(stops.size(), 1) << lines.join('\n').toStdString();
    if (stops.size() != 1)
        return out;
    const QRegularExpression re(
        QStringLiteral(R"(\. (\d+) (?:records|files) are %1(?:; nothing is %1 from %2 (.+) on)"
                       R"(|; %2 (.+) may be %1 too; nothing after it is)"
                       R"(|; the %2s from (.+) to (.+) may be %1 too \(all or none: .*\); nothing after them is)?\.$)")
            .arg(verb, fromWord));
    const QRegularExpressionMatch m = re.match(stops.first());
    EXPECT_TRUE(m.hasMatch()) << stops.first().toStdString();
    out.count = m.captured(1).toInt();
    if (m.hasCaptured(2)) {
        out.fromItem = m.captured(2);
    } else if (m.hasCaptured(3)) {
        out.fromItem = out.unsureTo = m.captured(3);
    } else if (m.hasCaptured(4)) {
        out.fromItem = m.captured(4);
        out.unsureTo = m.captured(5);
    }
    return out;
}

// Files f001.bin ... f<n>.bin of `size` bytes; returns their names without extension, in scan order.
QStringList writeNumberedFiles(const QString &folder, const QString &prefix, int n, int size, int digits = 3)
{
    QStringList names;
    for (int i = 1; i <= n; ++i) {
        const QString name = prefix + QString::number(i).rightJustified(digits, u'0');
        writeFile(folder + "/" + name + ".bin", randomBytes(size, quint32(i)));
        names << name;
    }
    return names;
}

QSet<QString> namesIn(QSqlDatabase &db, const QString &table, const QString &prefix)
{
    QSet<QString> out;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("select name from " + table)) << q.lastError().text().toStdString();
    while (q.next())
        if (q.value(0).toString().startsWith(prefix))
            out << q.value(0).toString();
    return out;
}

// Where a file of the stop line stands in the folder's order.
qsizetype indexOfFile(const QString &shown, const QStringList &files, const QString &folder)
{
    EXPECT_TRUE(shown.startsWith(folder)) << shown.toStdString();
    // A line break in the name is shown as \x0A, so the line stays one line.
    return files.indexOf(QFileInfo(shown).completeBaseName().replace("\\x0A", "\n"));
}

// The log's promise against the table: exactly the files before the "from"
// file are stored, plus, where the line says so, all or none of the unsure ones.
void expectStoredAsLogged(const StopLine &stop, const QStringList &files, const QString &folder,
                          const QSet<QString> &stored)
{
    qsizetype from = files.size(), unsureTo = -1;
    if (!stop.fromItem.isEmpty()) {
        from = indexOfFile(stop.fromItem, files, folder);
        ASSERT_GE(from, 0) << stop.fromItem.toStdString();
    }
    if (!stop.unsureTo.isEmpty()) {
        unsureTo = indexOfFile(stop.unsureTo, files, folder);
        ASSERT_GE(unsureTo, from) << stop.unsureTo.toStdString();
    }
    const QSet<QString> sure(files.begin(), files.begin() + from);
    if (unsureTo >= 0 && stored != sure) {
        EXPECT_EQ(stored, QSet<QString>(files.begin(), files.begin() + unsureTo + 1))
            << "the unsure files are all or none";
        return;
    }
    EXPECT_EQ(stored.size(), stop.count);
    EXPECT_EQ(stored, sure);
}

// The checking connection's own session id. The server may still show its
// last statement (which names the table) for a moment after answering it,
// so the killer must pass it over.
QString ownSession(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql) && q.next()) << q.lastError().text().toStdString();
    return q.value(0).toString();
}

// Ends the import's session from the server side once it has been running a
// while (so that a batch has been committed and the next one is open).
class SessionKiller {
public:
    SessionKiller(const QString &driver, const testenv::Server &server, QString findSql, QString killSql)
        : m_driver(driver), m_server(server), m_find(std::move(findSql)), m_kill(std::move(killSql)),
          m_name(testenv::uniqueName("killer"))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SessionKiller() { finish(); }
    // Ends the watch; the program under test may exit before the KILL
    // statement itself returns, so the outcome is read only after this.
    void finish()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool killed() const { return m_killed; }
    QString error() const { return m_error; }

private:
    void run()
    {
        {
            QSqlDatabase db = testenv::addServerDatabase(m_driver, m_server, m_name);
            if (!db.open()) {
                m_error = db.lastError().text();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_name);
                return;
            }
            QElapsedTimer seen;
            QElapsedTimer limit;
            limit.start();
            QString id;
            while (!m_quit && limit.elapsed() < 60000) {
                if (id.isEmpty()) {
                    QSqlQuery q(db);
                    if (q.exec(m_find) && q.next()) {
                        id = q.value(0).toString();
                        seen.start();
                    }
                } else if (seen.elapsed() >= 1300) {
                    QSqlQuery k(db);
                    if (!k.exec(m_kill.arg(id)))
                        m_error = k.lastError().text();
                    m_killed = m_error.isEmpty();
                    break;
                }
                QThread::msleep(10);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name); // on the thread that made it
    }

    QString m_driver;
    testenv::Server m_server;
    QString m_find, m_kill, m_name, m_error;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_killed{false};
    std::thread m_thread;
};

// An import a fatal condition stopped: exit code 1, nothing on stderr, the
// stop line it wrote, and the summary of the stored count as the last line.
void expectImportStopped(const RunResult &r, const QStringList &lines, StopLine *stop)
{
    EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    *stop = readStopLine(lines, "stored", "file");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), stop->count)) << lines.last().toStdString();
}

QString importTask(const QString &dir, const QStringList &head, const QString &table, const QString &folder)
{
    return writeTask(dir, "imp", "ilt", head, "Import",
                     {{"Table", table}, {"LobField", "content"}, {"NameField", "name"}, {"LoadFolder", folder}});
}

}

TEST(FatalConditions, PostgresSessionEndedByTheServer)
{
    const QString dir = testenv::makeTempDir("pgkill");
    const QString table = testenv::uniqueName("qv_fatal_pg");
    testenv::ScopedDatabase check("QPSQL", testenv::postgres());
    ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
    QSqlQuery q(check.db);
    // Each row takes a few milliseconds, so the run lasts long enough to be ended part-way.
    for (const QString &sql : {"create table " + table + " (name varchar(40), content bytea)",
                               "create function " + table
                                   + "_slow() returns trigger language plpgsql as "
                                     "$$ begin perform pg_sleep(0.01); return new; end $$",
                               "create trigger " + table + "_t before insert on " + table
                                   + " for each row execute function " + table + "_slow()"})
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    const QString folder = dir + "/files";
    const QStringList files = writeNumberedFiles(folder, "f", 300, 4096);
    const QString log = dir + "/run.log";
    RunResult r;
    {
        SessionKiller killer(
            "QPSQL", testenv::postgres(),
            "select pid from pg_stat_activity where state = 'active' and pid <> pg_backend_pid() and pid <> "
                + ownSession(check.db, "select pg_backend_pid()") + " and query like '%" + table
                + "%' and query not like '%pg_stat_activity%'",
            "select pg_terminate_backend(%1)");
        r = runTask(pgLogon(), importTask(dir, {}, table, folder), log);
        killer.finish();
        ASSERT_TRUE(killer.killed()) << "the session was not ended during the run: " << killer.error().toStdString()
                                     << "\n"
                                     << logLines(log).join('\n').toStdString();
    }
    const QStringList lines = logLines(log);
    StopLine stop;
    ASSERT_NO_FATAL_FAILURE(expectImportStopped(r, lines, &stop));
    EXPECT_FALSE(stop.fromItem.isEmpty()) << "the session ended with files left, but no file is named as not stored";
    expectStoredAsLogged(stop, files, folder, namesIn(check.db, table, "f"));
    EXPECT_EQ(lines.size(), 3) << "only the task, the stop and the summary line:\n" << lines.join('\n').toStdString();
    q.exec("drop table " + table);
    q.exec("drop function " + table + "_slow()");
}

// Through the client library and through the MariaDB ODBC data source (each
// row commits on its own there, so the run stops at the file it was storing).
TEST(FatalConditions, MariaDbConnectionKilled)
{
    const struct {
        const char *what;
        QStringList logon;
        const char *engine;
    } cases[] = {
        {"client library", myLogon("quorvane", "quorvane"), "InnoDB"},
        {"ODBC data source", odbcLogon(testenv::odbcMariaDbDsn()), "InnoDB"},
        // A table without transactions keeps each row as it is stored.
        {"client library, MyISAM table", myLogon("quorvane", "quorvane"), "MyISAM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir("mykill");
        const QString table = testenv::uniqueName("qv_fatal_my");
        testenv::ScopedDatabase check("QMYSQL", testenv::mariadb());
        ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
        QSqlQuery q(check.db);
        const QString marker = "@" + table;
        for (const QString &sql : {"create table " + table + " (name varchar(40), content longblob) engine=" + c.engine,
                                   "create trigger " + table + "_t before insert on " + table + " for each row set "
                                       + marker + " = sleep(0.01)"})
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        const QString folder = dir + "/files";
        const QStringList files = writeNumberedFiles(folder, "f", 300, 4096);
        const QString log = dir + "/run.log";
        RunResult r;
        {
            // The import's connection shows the trigger's statement while a row is stored.
            SessionKiller killer("QMYSQL", testenv::mariadb(),
                                 "select id from information_schema.processlist where id <> connection_id() and id <> "
                                     + ownSession(check.db, "select connection_id()") + " and info like '%" + marker
                                     + "%' and info not like '%processlist%'",
                                 "kill connection %1");
            r = runTask(c.logon, importTask(dir, {}, table, folder), log);
            killer.finish();
            ASSERT_TRUE(killer.killed()) << "the connection was not killed during the run: "
                                         << killer.error().toStdString() << "\n"
                                         << logLines(log).join('\n').toStdString();
        }
        const QStringList lines = logLines(log);
        StopLine stop;
        ASSERT_NO_FATAL_FAILURE(expectImportStopped(r, lines, &stop));
        EXPECT_FALSE(stop.fromItem.isEmpty());
        expectStoredAsLogged(stop, files, folder, namesIn(check.db, table, "f"));
        EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        q.exec("drop table " + table);
    }
}

TEST(FatalConditions, SqliteDatabaseOnAFullDisk)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    testenv::SmallFileSystem fs("2m");
    QV_REQUIRE_MOUNTED(fs);
    const QString db = fs.path + "/data.db";
    writeFile(db, {});
    const QStringList logon{"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(
        runSql(logon, tmp.path(), "create table t (name varchar(40), content blob);", tmp.path() + "/c.log").exitCode,
        0);

    // A first run that fits, then one that does not: the first one's rows stay.
    const QString small = tmp.path() + "/small", big = tmp.path() + "/big";
    const QStringList first = writeNumberedFiles(small, "a", 20, 16384);
    QStringList files = writeNumberedFiles(big, "f", 300, 16384);
    // First in the folder's order: the stop line names it with its line break escaped.
    writeFile(big + "/f\nfirst.bin", randomBytes(16384, 0));
    files.prepend("f\nfirst");
    ASSERT_EQ(runTask(logon, importTask(tmp.path(), {}, "t", small), tmp.path() + "/a.log").exitCode, 0);
    const QString log = tmp.path() + "/run.log";
    const RunResult r = runTask(logon, importTask(tmp.path(), {}, "t", big), log);

    const QStringList lines = logLines(log);
    StopLine stop;
    ASSERT_NO_FATAL_FAILURE(expectImportStopped(r, lines, &stop));
    EXPECT_TRUE(lines.join('\n').contains("disk is full")) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();

    testenv::ScopedDatabase check(db);
    ASSERT_TRUE(check.db.open());
    QSqlQuery q(check.db);
    ASSERT_TRUE(q.exec("pragma integrity_check") && q.next());
    EXPECT_EQ(q.value(0).toString(), "ok");
    EXPECT_EQ(namesIn(check.db, "t", "a"), QSet<QString>(first.begin(), first.end()));
    expectStoredAsLogged(stop, files, big, namesIn(check.db, "t", "f"));
}

TEST(FatalConditions, ExportOntoAFullDisk)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    testenv::SmallFileSystem fs("2m");
    QV_REQUIRE_MOUNTED(fs);
    const QString disk = fs.path;
    const QString db = tmp.path() + "/data.db";
    writeFile(db, {});
    const QStringList logon{"source_db_type=SQLite", "sqlite_database=" + db};
    const QString folder = tmp.path() + "/files";
    const QStringList names = writeNumberedFiles(folder, "r", 300, 16384);
    ASSERT_EQ(
        runSql(logon, tmp.path(), "create table t (name varchar(40), content blob);", tmp.path() + "/c.log").exitCode,
        0);
    ASSERT_EQ(runTask(logon, importTask(tmp.path(), {}, "t", folder), tmp.path() + "/i.log").exitCode, 0);

    const QString task = writeTask(tmp.path(), "exp", "elt", {}, "Export",
                                   {{"Table", "t"},
                                    {"LobField", "content"},
                                    {"UnloadFolder", disk},
                                    {"NameType", "0"},
                                    {"NameField", "name"},
                                    {"ExtType", "1"},
                                    {"Ext", "bin"},
                                    {"Query", "select name, content from t order by name"}});
    const QString log = tmp.path() + "/run.log";
    const RunResult r = runTask(logon, task, log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QStringList stops = lines.filter(QRegularExpression("^The run stopped: "));
    ASSERT_EQ(stops.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(stops.first().contains("No space left on device")) << stops.first().toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(R"(\. (\d+) files are written; nothing is written from serial (\d+) on\.$)")
            .match(stops.first());
    ASSERT_TRUE(m.hasMatch()) << stops.first().toStdString();
    const int written = m.captured(1).toInt(), from = m.captured(2).toInt();
    EXPECT_EQ(from, written + 1);
    EXPECT_GT(written, 0);
    EXPECT_TRUE(isSummary(lines.last(), written)) << lines.last().toStdString();
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();

    // Exactly the files the log calls written are there, each whole: not
    // the one the disk could not take, no temporary file.
    const QMap<QString, QByteArray> tree = fileTree(disk);
    EXPECT_EQ(tree.size(), written) << QStringList(tree.keys()).join(' ').toStdString();
    for (int serial = 1; serial <= written; ++serial) {
        const QString file = names.at(serial - 1) + ".bin";
        EXPECT_EQ(tree.value(file), readFile(folder + "/" + file)) << file.toStdString();
    }

    // Without a log file the stop line is an error line on standard error.
    QStringList args = logon;
    args << "task=" + task;
    const RunResult again = runQuorvane(args);
    EXPECT_EQ(again.exitCode, 1);
    const QString err = QString::fromLocal8Bit(again.err);
    EXPECT_TRUE(err.startsWith("[error]\tThe run stopped: ") && err.contains("No space left on device"))
        << again.err.constData();
}

// The connection breaks right after the server answered a batch's COMMIT:
// that batch is stored, the file that closed it included. The stop line
// names the first file that is not stored, never one the table holds, so a
// run resumed from it stores no file twice.
TEST(FatalConditions, ConnectionLostJustAfterACommit)
{
    const struct {
        const char *what;
        const char *driver;
        testenv::Server server;
        const char *blobType;
    } cases[] = {
        {"PostgreSQL", "QPSQL", testenv::postgres(), "bytea"},
        {"MariaDB", "QMYSQL", testenv::mariadb(), "longblob"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir("cutcommit");
        const QString table = testenv::uniqueName("qv_cut");
        testenv::ScopedDatabase check(c.driver, c.server);
        ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
        QSqlQuery q(check.db);
        ASSERT_TRUE(q.exec("create table " + table + " (name varchar(40), content " + c.blobType + ")"))
            << q.lastError().text().toStdString();
        // More than one batch holds (10,000 rows or a second).
        const QString folder = dir + "/files";
        const QStringList files = writeNumberedFiles(folder, "f", 12000, 100, 5);
        const QString log = dir + "/run.log";
        testenv::CuttingProxy proxy(c.server.host, c.server.port);
        ASSERT_NE(proxy.port(), 0);
        const QStringList logon = QString(c.driver) == "QPSQL"
            ? pgLogon(c.server.password, proxy.port())
            : myLogon(c.server.user, c.server.password, proxy.port());
        const RunResult r = runTask(logon, importTask(dir, {}, table, folder), log);
        ASSERT_TRUE(proxy.cut()) << logLines(log).join('\n').toStdString();
        const QStringList lines = logLines(log);
        StopLine stop;
        ASSERT_NO_FATAL_FAILURE(expectImportStopped(r, lines, &stop));
        EXPECT_GT(stop.count, 0) << "no batch was committed before the cut:\n" << lines.join('\n').toStdString();
        EXPECT_TRUE(stop.unsureTo.isEmpty()) << "the commit was answered: nothing is unsure";
        const QSet<QString> stored = namesIn(check.db, table, "f");
        EXPECT_FALSE(stored.contains(QFileInfo(stop.fromItem).completeBaseName()))
            << "the file named as the first one not stored is stored: " << stop.fromItem.toStdString();
        expectStoredAsLogged(stop, files, folder, stored);
        q.exec("drop table " + table);
    }
}

// The table's tablespace fills up while the rows go out in the pipeline: the
// first "No space left on device" stops the run with one line, as it does
// for a row sent on its own, instead of failing every later file alike.
TEST(FatalConditions, PostgresTablespaceFull)
{
    testenv::SmallFileSystem fs("1m", QDir::tempPath());
    QV_REQUIRE_MOUNTED(fs);
    const passwd *pg = ::getpwnam("postgres");
    if (!pg || ::chown(QFile::encodeName(fs.path).constData(), pg->pw_uid, pg->pw_gid) != 0)
        GTEST_SKIP() << "the tablespace folder cannot be given to the user postgres";
    const QString dir = testenv::makeTempDir("pgfull");
    const QString table = testenv::uniqueName("qv_full_pg"), space = testenv::uniqueName("qv_full_ts");
    testenv::ScopedDatabase check("QPSQL", testenv::postgres());
    ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
    QSqlQuery q(check.db);
    if (!q.exec("create tablespace " + space + " location '" + fs.path + "'"))
        GTEST_SKIP() << "no tablespace on the small file system (is the server on another machine?): "
                     << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec("create table " + table + " (name varchar(40), content bytea) tablespace " + space))
        << q.lastError().text().toStdString();
    const QString folder = dir + "/files";
    const QStringList files = writeNumberedFiles(folder, "f", 300, 16384);
    const QString log = dir + "/run.log";
    const RunResult r = runTask(pgLogon(), importTask(dir, {}, table, folder), log);
    const QStringList lines = logLines(log);
    StopLine stop;
    EXPECT_NO_FATAL_FAILURE(expectImportStopped(r, lines, &stop));
    EXPECT_TRUE(lines.join('\n').contains("No space left on device")) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    if (stop.count >= 0)
        expectStoredAsLogged(stop, files, folder, namesIn(check.db, table, "f"));
    q.exec("drop table " + table);
    q.exec("drop tablespace " + space);
}

// Numbered sub-folders on a disk out of inodes: the sub-folder that cannot be
// made stops the run with the system's reason, instead of failing every later
// row with "No such file or directory"; every file called written is whole.
TEST(FatalConditions, ExportSubFolderThatCannotBeMade)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    testenv::SmallFileSystem fs("2m,nr_inodes=24");
    QV_REQUIRE_MOUNTED(fs);
    const QString db = tmp.path() + "/data.db";
    writeFile(db, {});
    const QStringList logon{"source_db_type=SQLite", "sqlite_database=" + db};
    const QString folder = tmp.path() + "/files";
    const QStringList names = writeNumberedFiles(folder, "r", 100, 100);
    ASSERT_EQ(
        runSql(logon, tmp.path(), "create table t (name varchar(40), content blob);", tmp.path() + "/c.log").exitCode,
        0);
    ASSERT_EQ(runTask(logon, importTask(tmp.path(), {}, "t", folder), tmp.path() + "/i.log").exitCode, 0);
    const QString out = fs.path + "/out";
    const QString task = writeTask(tmp.path(), "exp", "elt", {}, "Export",
                                   {{"Table", "t"},
                                    {"LobField", "content"},
                                    {"UnloadFolder", out},
                                    {"NameType", "0"},
                                    {"NameField", "name"},
                                    {"ExtType", "1"},
                                    {"Ext", "bin"},
                                    {"SubFolderCreateType", "1"},
                                    {"SubCount", "1"},
                                    {"Query", "select name, content from t order by name"}});
    const QString log = tmp.path() + "/run.log";
    const RunResult r = runTask(logon, task, log);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 1) << shown;
    const QStringList stops = lines.filter(QRegularExpression("^The run stopped: "));
    ASSERT_EQ(stops.size(), 1) << shown;
    EXPECT_TRUE(stops.first().contains("No space left on device")) << shown;
    const QRegularExpressionMatch m =
        QRegularExpression(R"(\. (\d+) files are written; nothing is written from serial (\d+) on\.$)")
            .match(stops.first());
    ASSERT_TRUE(m.hasMatch()) << stops.first().toStdString();
    const int written = m.captured(1).toInt();
    EXPECT_GT(written, 0);
    EXPECT_EQ(m.captured(2).toInt(), written + 1);
    EXPECT_EQ(lines.size(), 3) << shown;
    const QMap<QString, QByteArray> tree = fileTree(out);
    EXPECT_EQ(tree.size(), written);
    for (int serial = 1; serial <= written; ++serial) {
        const QString file = QString("%1-%1/").arg(serial) + names.at(serial - 1) + ".bin";
        EXPECT_EQ(tree.value(file), readFile(folder + "/" + names.at(serial - 1) + ".bin")) << file.toStdString();
    }
}
