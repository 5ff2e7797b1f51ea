// Hand-written task files whose number or yes/no values are not numbers: the
// run must stop with a line naming the key and the value, and change nothing,
// instead of reading the value as 0 (insert instead of update, sub-folders
// left out, files named by a column instead of the serial number).
#include "blackbox/Backends.h"

#include <QDir>

using namespace blackbox;
using namespace cmdline;

TEST(TaskValues, ValueThatIsNotANumberStopsTheRun)
{
    const QString dir = testenv::makeTempDir("tv");
    const QString db = dir + "/data.db", log = dir + "/run.log", files = dir + "/files", out = dir + "/out";
    writeFile(db, {});
    writeFile(files + "/a.bin", "new a");
    writeFile(files + "/sub/b.bin", "new b");
    QDir().mkpath(out);
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir,
                     "create table docs (name varchar(20), content blob);\n"
                     "insert into docs values ('a', x'6f6c64');\ninsert into docs values ('b', x'6f6c64');",
                     log)
                  .exitCode,
              0);

    const QStringList import = {"[Import]",       "Table=docs",   "LobField=content",  "LoadFolder=" + files,
                                "NameField=name", "ImportType=1", "IncludeSubFolder=1"};
    const QStringList exportTask = {
        "[Export]",  "Table=docs", "LobField=content",    "NameField=name",        "NameType=1",
        "ExtType=1", "Ext=bin",    "UnloadFolder=" + out, "SubFolderCreateType=1", "SubCount=10"};
    const struct {
        const char *key, *value;
        bool isImport;
    } cases[] = {
        {"ImportType", "update", true}, {"IncludeSubFolder", "true", true}, {"IncludeNameExt", "yes", true},
        {"NameType", "serial", false},  {"SubCount", "ten", false},         {"SubFolderCreateType", "numbered", false},
    };
    for (const auto &c : cases) {
        QStringList lines;
        for (const QString &l : c.isImport ? import : exportTask)
            lines << (l.startsWith(QString(c.key) + "=") ? QString(c.key) + "=" + c.value : l);
        if (!lines.join('\n').contains(QString(c.key) + "="))
            lines << QString(c.key) + "=" + c.value;
        const QString task = dir + "/" + testenv::uniqueName("t") + (c.isImport ? ".ilt" : ".elt");
        writeIni(task, lines);
        QFile::remove(log);
        const RunResult r = runTask(logon, task, log);
        const QStringList logged = logLines(log);
        EXPECT_EQ(r.exitCode, 1) << c.key << "\n" << logged.join('\n').toStdString();
        EXPECT_TRUE(logged.join('\n').contains(c.key) && logged.join('\n').contains(c.value))
            << c.key << "\n"
            << logged.join('\n').toStdString();
        EXPECT_TRUE(QDir(out).isEmpty()) << c.key;

        testenv::ScopedDatabase conn(db);
        ASSERT_TRUE(conn.db.open());
        QSqlQuery q(conn.db);
        ASSERT_TRUE(q.exec("select group_concat(name || '=' || cast(content as text), ',') from docs") && q.next());
        EXPECT_EQ(q.value(0).toString(), "a=old,b=old") << c.key;
    }
}
