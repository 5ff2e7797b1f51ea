// What a command-line run meets around it, as from cron: a log file that is a
// pipe, a signal that ends the run, server notices. A run either finishes or
// stops with one true line, the log says so, and nothing waits for ever.
#include "blackbox/Backends.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>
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
// else reaches standard error then.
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
}
