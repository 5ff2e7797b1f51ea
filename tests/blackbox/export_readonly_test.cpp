// An export task never changes the data it reads: a query that is not a
// select ends the run with a line naming it (exit code 1) and every row stays.
#include "blackbox/Backends.h"

#include <QDir>

using namespace blackbox;
using namespace cmdline;

TEST(ExportReadOnly, StatementThatIsNotASelectChangesNothing)
{
    const QString dir = testenv::makeTempDir("ro");
    const QString db = dir + "/data.db", out = dir + "/out";
    writeFile(db, {});
    QDir().mkpath(out);
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (name varchar(20), content blob);\ninsert into t values ('a', x'01');",
                     dir + "/c.log")
                  .exitCode,
              0);
    const QString statements[] = {"delete from t", "update t set content = null", "drop table t"};
    for (const QString &q : statements) {
        const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
        writeIni(task,
                 {"[Export]", "FromType=1", "Query=" + q, "LobField=content", "NameField=name", "ExtType=1", "Ext=bin",
                  "UnloadFolder=" + out});
        const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
        EXPECT_EQ(runTask(logon, task, log).exitCode, 1) << q.toStdString() << "\n"
                                                         << logLines(log).join('\n').toStdString();

        testenv::ScopedDatabase c(db);
        ASSERT_TRUE(c.db.open());
        QSqlQuery check(c.db);
        ASSERT_TRUE(check.exec("select name, hex(content) from t") && check.next())
            << q.toStdString() << " changed the table";
        EXPECT_EQ(check.value(0).toString() + "=" + check.value(1).toString(), "a=01") << q.toStdString();
    }
}
