// A folder holding something that is not a regular file (a named pipe): the
// import must not wait on it forever; that entry fails alone with its name in
// the log, the other files are stored and the run ends with exit code 2.
#include "blackbox/Backends.h"

#include <sys/stat.h>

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
