// SQL scripts store what their bytes say, as the database's own shell
// stores it: a literal that spans lines keeps its line ends as sqlite3 reads
// them, and bytes that are not UTF-8 (Latin-1 text, binary values) go to the
// database as they stand, never as replacement characters. Where a driver
// would change them (ODBC takes text) the statement is refused instead.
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

TEST(ScriptBytes, LiteralKeepsItsLineEndsAsSqlite3Does)
{
    const QString dir = testenv::makeTempDir("sqlb");
    const QString db = dir + "/data.db", log = dir + "/run.log";
    writeFile(db, {});
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (id integer, s text);", log).exitCode, 0);
    // sqlite3 reads a script line by line: a CR LF line end becomes LF, a lone CR stays.
    const struct {
        int id;
        QByteArray literal, stored;
    } cases[] = {{1, "one\ntwo", "one\ntwo"},
                 {2, "one\r\ntwo", "one\ntwo"},
                 {3, "one\n\ntwo\n", "one\n\ntwo\n"},
                 {4, "one\rtwo\r\r\n", "one\rtwo\r\n"}};
    for (const auto &c : cases) {
        const QByteArray script = "insert into t values (" + QByteArray::number(c.id) + ", '" + c.literal + "');\n";
        const QString file = dir + "/lit.sql";
        writeFile(file, script);
        ASSERT_EQ(runSqlFile(logon, file, log).exitCode, 0);
        EXPECT_EQ(
            storedText(db, "select cast(s as blob) from t where id = " + QString::number(c.id)).toHex().toStdString(),
            c.stored.toHex().toStdString())
            << c.id;
    }
}

TEST(ScriptBytes, BytesThatAreNotUtf8AreStoredAsTheyStand)
{
    const QString dir = testenv::makeTempDir("sqll");
    const QString db = dir + "/data.db", log = dir + "/run.log";
    writeFile(db, {});
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (id integer, s text);", log).exitCode, 0);
    const QString file = dir + "/latin1.sql";
    writeFile(file,
              "insert into t values (1, 'Gr\xfc\xdf"
              "e');\ninsert into t values (2, 'caf\xc3\xa9');\n");
    QFile::remove(log);
    const RunResult r = runSqlFile(logon, file, log);
    EXPECT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
    EXPECT_EQ(storedText(db, "select hex(s) from t where id = 1"), "4772FCDF65");
    EXPECT_EQ(storedText(db, "select hex(s) from t where id = 2"), "636166C3A9");
}

// ODBC takes a statement as text: bytes that are not UTF-8 are refused, the
// log naming the byte and its line, and nothing of the statement is stored.
TEST(ScriptBytes, OdbcRefusesBytesThatAreNotUtf8)
{
    const QString dir = testenv::makeTempDir("sqlo");
    const QString log = dir + "/run.log";
    const QStringList logon = odbcLogon(testenv::odbcPostgresDsn());
    const QString table = testenv::uniqueName("rawb").toLower();
    ASSERT_EQ(runSql(logon, dir, "create table " + table + " (s text)", log).exitCode, 0);
    const QString file = dir + "/raw.sql";
    writeFile(file,
              "insert into " + table.toUtf8() + " values ('ok');\ninsert into " + table.toUtf8()
                  + " values ('a',\n'Gr\xfc\xdf"
                    "e');\n");
    QFile::remove(log);
    const RunResult r = runSqlFile(logon, file, log);
    const QString lines = logLines(log).join('\n');
    EXPECT_EQ(r.exitCode, 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains("line 3: the statement holds the byte 0xfc, which is not UTF-8 text; ODBC"))
        << lines.toStdString();
    testenv::ScopedDatabase c("QPSQL", testenv::postgres());
    ASSERT_TRUE(c.db.open());
    QSqlQuery q(c.db);
    ASSERT_TRUE(q.exec("select count(*) from " + table) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.exec("drop table " + table);
}
