// What a command-line run meets around it, as from cron: a log file that is a
// pipe, a signal that ends the run, server notices. A run either finishes or
// stops with one true line, the log says so, and nothing waits for ever.
#include "blackbox/Backends.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

// logfile= names a pipe: one that no program reads is refused before anything
// runs (exit 1, the reason on standard error); one that a program reads gets
// every line, also after the first (the pipe stays open for the run).
TEST(RunSurroundings, ALogFileThatIsAPipe)
{
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a program reads the pipe" : "no program reads the pipe");
        const QString dir = testenv::makeTempDir("logpipe"), db = dir + "/data.db", pipe = dir + "/log.pipe";
        writeFile(db, {});
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString script = dir + "/s.sql";
        writeFile(script, "create table t (name varchar(20));\ninsert into t values ('x');\n");
        RunOptions options;
        options.timeoutMs = 60000;
        if (reader) // waits in its open for the program to come
            options.launcher = {"sh", "-c", "cat \"$0\" > \"$0\".read & shift; exec \"$@\"", pipe, "sh"};
        const RunResult r = runQuorvane(
            {"source_db_type=SQLite", "sqlite_database=" + db, "sql=" + script, "logfile=" + pipe}, options);
        ASSERT_FALSE(r.crashed) << "the run did not end";
        testenv::ScopedDatabase check(db);
        ASSERT_TRUE(check.db.open());
        const bool created = check.db.tables().contains("t");
        if (reader) {
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
            EXPECT_TRUE(created);
            QString text;
            for (int i = 0; i < 100 && !text.contains("end execute sql."); ++i) {
                QThread::msleep(50); // cat may still be writing its copy
                text = logLines(pipe + ".read").join('\n');
            }
            EXPECT_TRUE(text.contains("start execute sql.") && text.contains("end execute sql.")) << text.toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains("No program reads the pipe at that name"))
                << r.err.constData();
            EXPECT_FALSE(created) << "the script ran without its log";
        }
    }
}

// PostgreSQL's notices (a NOTICE or WARNING the server sends, such as the
// one before it shuts down) go into the log when there is one: nothing
// else reaches standard error then. Without one they stay off standard
// error, which takes the run's errors.
TEST(RunSurroundings, ServerNoticesGoIntoTheLog)
{
    const QString dir = testenv::makeTempDir("notices"), log = dir + "/run.log";
    const RunResult r = runSql(
        pgLogon(), dir, "do $$ begin raise notice 'hello from the server'; raise warning 'careful now'; end $$;", log);
    const QString text = logLines(log).join('\n');
    EXPECT_EQ(r.exitCode, 0) << text.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    EXPECT_TRUE(text.contains("NOTICE:  hello from the server")) << text.toStdString();
    EXPECT_TRUE(text.contains("WARNING:  careful now")) << text.toStdString();

    // Without a log file standard error takes the run's errors alone.
    const QString script = dir + "/notices.sql";
    writeFile(script,
              "do $$ begin raise notice 'hello from the server'; raise warning 'careful now'; end $$;\n"
              "select 1/0;\n");
    const RunResult bare = runQuorvane(pgLogon() << "sql=" + script);
    const QString err = QString::fromLocal8Bit(bare.err);
    EXPECT_EQ(bare.exitCode, 1) << bare.err.constData();
    EXPECT_FALSE(err.contains("hello from the server") || err.contains("careful now")) << bare.err.constData();
    EXPECT_TRUE(err.contains("division by zero")) << bare.err.constData();
}

// SIGTERM (a shutdown), SIGINT (Ctrl+C) or SIGHUP (a closed terminal or ssh
// session) during an import or an export:
// the run stops after the record under way and says so, with the summary of
// what it kept, exit 1. An import keeps what it stored; an export leaves
// only whole files.
TEST(RunSurroundings, ASignalStopsTheRunAfterTheCurrentRecord)
{
    const struct {
        const char *what;
        int signal;
        bool import;
        const char *driver;
        testenv::Server server;
        QStringList logon;
        const char *blobType;
        QString slowRows; // %1: the table
    } cases[] = {
        // Each row takes 10 ms to store, or to come: the run lasts a few seconds.
        {"SIGTERM during an import", SIGTERM, true, "QMYSQL", testenv::mariadb(), myLogon("quorvane", "quorvane"),
         "longblob", "create trigger %1_t before insert on %1 for each row set @%1 = sleep(0.01)"},
        {"SIGINT during an export", SIGINT, false, "QPSQL", testenv::postgres(), pgLogon(), "bytea",
         "select name, content, pg_sleep(0.01) from %1 order by name"},
        {"SIGHUP during an export", SIGHUP, false, "QPSQL", testenv::postgres(), pgLogon(), "bytea",
         "select name, content, pg_sleep(0.01) from %1 order by name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir("signal"), files = dir + "/files", out = dir + "/out";
        const QString log = dir + "/run.log", table = testenv::uniqueName("qv_signal");
        testenv::ScopedDatabase check(c.driver, c.server);
        ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
        QSqlQuery q(check.db);
        ASSERT_TRUE(q.exec("create table " + table + " (name varchar(40), content " + c.blobType + ")"))
            << q.lastError().text().toStdString();
        QMap<QString, QByteArray> values;
        for (int i = 1; i <= 300; ++i)
            values[QString("f%1").arg(i, 3, 10, QChar('0'))] = randomBytes(20000, quint32(i));
        QString task;
        if (c.import) {
            ASSERT_TRUE(q.exec(c.slowRows.arg(table))) << q.lastError().text().toStdString();
            for (auto it = values.begin(); it != values.end(); ++it)
                writeFile(files + "/" + it.key() + ".bin", it.value());
            task = writeTask(dir, "imp", "ilt", {}, "Import",
                             {{"Table", table}, {"LobField", "content"}, {"NameField", "name"}, {"LoadFolder", files}});
        } else {
            q.prepare("insert into " + table + " values (?, ?)");
            for (auto it = values.begin(); it != values.end(); ++it) {
                q.addBindValue(it.key());
                q.addBindValue(it.value());
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            task = writeTask(dir, "exp", "elt", {}, "Export",
                             {{"Table", table},
                              {"LobField", "content"},
                              {"UnloadFolder", out},
                              {"NameType", "0"},
                              {"NameField", "name"},
                              {"ExtType", "1"},
                              {"Ext", "bin"},
                              {"Query", c.slowRows.arg(table)}});
            QDir().mkpath(out);
        }
        QProcess p;
        p.setProgram(QV_BINARY);
        p.setArguments(QStringList(c.logon) << "task=" + task << "logfile=" + log);
        p.start();
        ASSERT_TRUE(p.waitForStarted());
        // Once the first values are kept (the first batch committed, the first
        // file written), the run has seconds to go.
        auto started = [&] {
            if (!c.import)
                return !fileTree(out).isEmpty();
            QSqlQuery count(check.db);
            return count.exec("select count(*) from " + table) && count.next() && count.value(0).toInt() > 0;
        };
        for (int i = 0; i < 600 && !started() && p.state() == QProcess::Running; ++i)
            QThread::msleep(20);
        ::kill(pid_t(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << shown;
        EXPECT_EQ(p.exitCode(), 1) << shown;
        ASSERT_GE(lines.size(), 3) << shown;
        EXPECT_EQ(lines.at(lines.size() - 2), QString("The run was stopped by signal %1.").arg(c.signal)) << shown;
        const QRegularExpressionMatch m = QRegularExpression(R"(^(\d+) records    Elapsed: )").match(lines.last());
        ASSERT_TRUE(m.hasMatch()) << shown;
        const int kept = m.captured(1).toInt();
        EXPECT_GT(kept, 0) << shown;
        EXPECT_LT(kept, values.size()) << shown;
        // The first <kept> values, each whole, and nothing else.
        const QStringList names = values.keys().mid(0, kept);
        if (c.import) {
            QStringList stored;
            ASSERT_TRUE(q.exec("select name from " + table + " order by name"));
            while (q.next())
                stored << q.value(0).toString();
            EXPECT_EQ(stored, names);
        } else {
            QMap<QString, QByteArray> expected;
            for (const QString &name : names)
                expected[name + ".bin"] = values.value(name);
            EXPECT_EQ(fileTree(out), expected);
        }
        q.exec("drop table " + table);
    }
}

// logfile= naming one of the database's own files (the SQLite file, a journal
// that is not there yet, a DBF table, also through a hard or symbolic link)
// is refused before anything runs: exit 1, the file named on standard error,
// the database's files as they were and the script not run.
TEST(RunSurroundings, ALogFileThatIsOneOfTheDatabasesFilesIsRefused)
{
    const QString dir = testenv::makeTempDir("logdb"), other = testenv::makeTempDir("logdbother");
    const QString db = dir + "/data.db", dbf = testenv::makeTempDir("logdbf");
    const QStringList sqlite{"source_db_type=SQLite", "sqlite_database=" + db};
    const QStringList dbase{"source_db_type=DBF", "dbf_database=" + dbf, "dbf_format=dfFoxPro2"};
    writeFile(db, {});
    ASSERT_EQ(runSql(sqlite, dir, "create table t (n int);", dir + "/make.log").exitCode, 0);
    ASSERT_EQ(runSql(dbase, dir, "create table t (n int);", dir + "/make.log").exitCode, 0);
    ASSERT_TRUE(QFileInfo::exists(dbf + "/t.dbf"));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(other + "/hard.log").constData()), 0);
    ASSERT_EQ(
        ::link(QFile::encodeName(dbf + "/t.dbf").constData(), QFile::encodeName(other + "/table.log").constData()), 0);
    ASSERT_TRUE(QFile::link(db, other + "/soft.log"));
    ASSERT_TRUE(QFile::link(db + "-journal", other + "/journal.log"));
    const struct {
        const char *what;
        QStringList logon;
        QString log;
    } cases[] = {
        {"the SQLite file", sqlite, db},
        {"its journal, not there yet", sqlite, db + "-journal"},
        {"its write-ahead log, not there yet", sqlite, db + "-wal"},
        {"a hard link to it", sqlite, other + "/hard.log"},
        {"a symbolic link to it", sqlite, other + "/soft.log"},
        {"a symbolic link to its journal", sqlite, other + "/journal.log"},
        {"a DBF table", dbase, dbf + "/t.dbf"},
        {"a DBF table not there yet", dbase, dbf + "/new.dbf"},
        {"a hard link to a DBF table", dbase, other + "/table.log"},
    };
    const QMap<QString, QByteArray> before = fileTree(dir), beforeDbf = fileTree(dbf);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString script = other + "/s.sql";
        writeFile(script, "create table ran (n int);");
        const RunResult r = runQuorvane(QStringList(c.logon) << "sql=" + script << "logfile=" + c.log);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromLocal8Bit(r.err).startsWith("Quorvane: the log file \"" + c.log
                                                             + "\" is a file of the database "))
            << r.err.constData();
        EXPECT_EQ(fileTree(dir), before);
        EXPECT_EQ(fileTree(dbf), beforeDbf);
    }
}
