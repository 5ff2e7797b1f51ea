// SQL scripts run from the command line (sql=) on SQLite and PostgreSQL:
// statements split where a user expects, text stored as written.
#include "blackbox/Backends.h"

#include <QStringEncoder>

using namespace blackbox;
using namespace cmdline;

namespace {

struct Script : ::testing::Test {
    QString dir, log, db;
    void SetUp() override
    {
        dir = testenv::makeTempDir("sql");
        log = dir + "/run.log";
        db = dir + "/data.db";
        writeFile(db, {});
    }
    QStringList sqliteLogon() const { return {"source_db_type=SQLite", "sqlite_database=" + db}; }

    RunResult runFile(const QStringList &logon, const QByteArray &bytes)
    {
        const QString file = dir + "/" + testenv::uniqueName("s") + ".sql";
        writeFile(file, bytes);
        QFile::remove(log);
        return runSqlFile(logon, file, log);
    }

    // id -> stored text, read straight from the SQLite file.
    QMap<int, QByteArray> sqliteRows(const QString &table)
    {
        QMap<int, QByteArray> out;
        testenv::ScopedDatabase c(db);
        EXPECT_TRUE(c.db.open());
        QSqlQuery q(c.db);
        EXPECT_TRUE(q.exec("select id, cast(s as blob) from " + table)) << q.lastError().text().toStdString();
        while (q.next())
            out[q.value(0).toInt()] = q.value(1).toByteArray();
        return out;
    }
};

}

// Semicolons inside literals, comments and a trigger body do not end a
// statement; every statement of the script runs once.
TEST_F(Script, StatementsSplitWhereTheUserExpects)
{
    const QByteArray text =
        "-- a comment; with a semicolon\n"
        "create table t (id integer, s text);\n"
        "insert into t values (1, 'a;b');  /* block ; comment */\n"
        "insert into t values (2, 'it''s; fine');\n"
        "create trigger tr after insert on t begin update t set s = s || '!' where id = new.id; end;\n"
        "insert into t values (3, 'trig');\n";
    const RunResult r = runFile(sqliteLogon(), text);
    EXPECT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
    const QMap<int, QByteArray> want = {{1, "a;b"}, {2, "it's; fine"}, {3, "trig!"}};
    EXPECT_EQ(sqliteRows("t"), want);
}

// A script saved as UTF-8 (with or without a mark) or as UTF-16 with its mark
// stores the same letters.
TEST_F(Script, ScriptEncodingsStoreTheSameLetters)
{
    ASSERT_EQ(runFile(sqliteLogon(), "create table e (id integer, s text);").exitCode, 0);
    const QString insert = QString::fromUtf8("insert into e values (%1, 'Grüße €');\r\n");
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const QByteArray cases[] = {
        insert.arg(1).toUtf8(),
        "\xef\xbb\xbf" + insert.arg(2).toUtf8(),
        QByteArray("\xff\xfe") + QByteArray(le(insert.arg(3))),
        QByteArray("\xfe\xff") + QByteArray(be(insert.arg(4))),
    };
    for (const QByteArray &c : cases)
        EXPECT_EQ(runFile(sqliteLogon(), c).exitCode, 0) << logLines(log).join('\n').toStdString();
    const QByteArray want = QString::fromUtf8("Grüße €").toUtf8();
    EXPECT_EQ(sqliteRows("e"), (QMap<int, QByteArray>{{1, want}, {2, want}, {3, want}, {4, want}}));
}

// PostgreSQL: a dollar-quoted function body holds semicolons; the script
// stops at its first failing statement and leaves what ran before it.
TEST_F(Script, PostgresFunctionBodyAndFirstFailure)
{
    const QString table = testenv::uniqueName("qvsql");
    const QString fn = testenv::uniqueName("qvfn");
    const QString text = QStringLiteral("create table %1 (id integer);\n"
                                        "create function %2() returns integer as $$ begin insert into %1 values (7); "
                                        "return 1; end; $$ language plpgsql;\n"
                                        "select %2();\n"
                                        "insert into %1 values ('not a number');\n"
                                        "insert into %1 values (8);\n")
                             .arg(table, fn);
    const RunResult r = runFile(pgLogon(), text.toUtf8());
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
    bool failed = false;
    for (const QString &l : lines)
        failed = failed || l.startsWith("[error]\tException on execute sql: ");
    EXPECT_TRUE(failed) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), "[info]\tend execute sql.");

    QSqlDatabase c = testenv::addServerDatabase("QPSQL", testenv::postgres(), testenv::uniqueName("pg"));
    ASSERT_TRUE(c.open());
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec("select id from " + table + " order by id"));
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    EXPECT_EQ(ids, QList<int>{7});
    q.exec("drop function " + fn + "()");
    q.exec("drop table " + table);
}
