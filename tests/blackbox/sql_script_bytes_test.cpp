// SQL scripts that must not change the text they store: a literal that spans
// lines keeps the script's own line ends, and a script that is not UTF-8 (no
// mark, Latin-1 bytes) is refused with a message instead of storing
// replacement characters.
#include "blackbox/Backends.h"

using namespace blackbox;
using namespace cmdline;

namespace {
QByteArray storedText(const QString &db, const QString &sql)
{
    testenv::ScopedDatabase c(db);
    EXPECT_TRUE(c.db.open());
    QSqlQuery q(c.db);
    return q.exec(sql) && q.next() ? q.value(0).toByteArray() : QByteArray();
}
}

TEST(ScriptBytes, LiteralKeepsItsLineEnds)
{
    const QString dir = testenv::makeTempDir("sqlb");
    const QString db = dir + "/data.db", log = dir + "/run.log";
    writeFile(db, {});
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (id integer, s text);", log).exitCode, 0);
    const struct {
        int id;
        QByteArray literal;
    } cases[] = {{1, "one\ntwo"}, {2, "one\r\ntwo"}, {3, "one\n\ntwo\n"}};
    for (const auto &c : cases) {
        const QByteArray script = "insert into t values (" + QByteArray::number(c.id) + ", '" + c.literal + "');\n";
        const QString file = dir + "/lit.sql";
        writeFile(file, script);
        ASSERT_EQ(runSqlFile(logon, file, log).exitCode, 0);
        EXPECT_EQ(
            storedText(db, "select cast(s as blob) from t where id = " + QString::number(c.id)).toHex().toStdString(),
            c.literal.toHex().toStdString())
            << c.id;
    }
}

TEST(ScriptBytes, ScriptThatIsNotUtf8IsRefused)
{
    const QString dir = testenv::makeTempDir("sqll");
    const QString db = dir + "/data.db", log = dir + "/run.log";
    writeFile(db, {});
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (id integer, s text);", log).exitCode, 0);
    const QString file = dir + "/latin1.sql";
    writeFile(file,
              "insert into t values (1, 'Gr\xfc\xdf"
              "e');\n");
    QFile::remove(log);
    const RunResult r = runSqlFile(logon, file, log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
    bool named = false;
    for (const QString &l : lines)
        named = named || (l.startsWith("[error]\tException on execute sql: ") && l.contains(file));
    EXPECT_TRUE(named) << lines.join('\n').toStdString();
    EXPECT_TRUE(storedText(db, "select count(*) from t where s like '%' || char(65533) || '%'").toInt() == 0);
}
