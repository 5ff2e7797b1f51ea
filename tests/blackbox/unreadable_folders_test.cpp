// Folders the user running the import may not read: the import folder itself
// ends the run with a line naming it and exit code 1; a sub-folder that cannot
// be listed is named in the log and the run ends with exit code 2, never
// "<n> records" with exit code 0 while its files were left out. Runs the
// program as an unprivileged user (root reads every folder).
#include "blackbox/Backends.h"

#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {
RunResult runAsNobody(const QStringList &args, const QString &home)
{
    RunOptions o;
    o.environment.insert("HOME", home);
    if (::geteuid() == 0)
        o.launcher = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    o.timeoutMs = 120000;
    return runQuorvane(args, o);
}
}

TEST(UnreadableFolders, AreReportedNotSkipped)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    ::chmod(dir.toLocal8Bit().constData(), 0777);
    const QString db = dir + "/data.db", files = dir + "/files", home = dir + "/home";
    QDir().mkpath(home);
    ::chmod(home.toLocal8Bit().constData(), 0777);
    writeFile(db, {});
    ASSERT_EQ(runSql({"source_db_type=SQLite", "sqlite_database=" + db}, dir, "create table t (name varchar(20), content blob);",
                     dir + "/c.log").exitCode, 0);
    ::chmod(db.toLocal8Bit().constData(), 0666);
    writeFile(files + "/a.bin", "a");
    writeFile(files + "/locked/b.bin", "b");
    writeFile(files + "/open/c.bin", "c");
    const QString task = dir + "/imp.ilt";
    writeIni(task, {"[SourceDB]", "DBType=SQLite", "Database=" + db, "[Import]", "Table=t", "LobField=content",
                    "LoadFolder=" + files, "NameField=name", "IncludeSubFolder=1"});

    struct Case {
        const char *what;
        QString locked;
        int exitCode;
    } cases[] = {
        {"unreadable sub-folder", files + "/locked", 2},
        {"unreadable import folder", files, 1},
    };
    for (const Case &c : cases) {
        ::chmod(c.locked.toLocal8Bit().constData(), 0);
        const QString log = dir + "/" + testenv::uniqueName("run") + ".log";
        const RunResult r = runAsNobody({"task=" + task, "logfile=" + log}, home);
        ::chmod(c.locked.toLocal8Bit().constData(), 0755);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << lines.join('\n').toStdString() << r.err.constData();
        EXPECT_TRUE(lines.join('\n').contains(c.locked)) << c.what << "\n" << lines.join('\n').toStdString();
        ASSERT_EQ(runSql({"source_db_type=SQLite", "sqlite_database=" + db}, dir, "delete from t;", dir + "/d.log").exitCode, 0);
    }
}
