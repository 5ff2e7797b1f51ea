// SQL scripts run from the command line (sql=) on SQLite, PostgreSQL and
// MariaDB: statements split where a user expects, text stored as written.
#include "blackbox/Backends.h"

#include <QStringEncoder>
#include <memory>

using namespace blackbox;
using namespace cmdline;

namespace {

// Fixture that gives each test its own temporary directory, holding the log path and an empty
// SQLite file; the SQLite tests later read their rows back from that same file.
struct Script : ::testing::Test {
    QString dir, log, db;
    void SetUp() override
    {
        dir = testenv::makeTempDir("sql");
        log = dir + "/run.log";
        db = dir + "/data.db";
        // The database file is written empty before any script runs, so the SQLite logon of every
        // test names a file that already exists.
        writeFile(db, {});
    }
    QStringList sqliteLogon() const { return {"source_db_type=SQLite", "sqlite_database=" + db}; }

    RunResult runFile(const QStringList &logon, const QByteArray &bytes)
    {
        // Each call gets a unique script name, so the scripts of one test are kept as separate
        // files in the same directory.
        const QString file = dir + "/" + testenv::uniqueName("s") + ".sql";
        writeFile(file, bytes);
        // Removing the previous log first means logLines(log) afterwards shows only this run, not
        // lines left by an earlier script of the same test.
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
        // Casting s to blob returns the stored bytes instead of converted text, so a misread
        // encoding shows up as a byte difference.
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
    // If any semicolon inside a literal, comment or the trigger body were taken as a statement
    // end, a broken statement would fail and the exit code would not be 0. Row 3 ending in a
    // single '!' shows the trigger was created whole and fired once.
    const QByteArray text =
        "-- a comment; with a semicolon\n"
        "create table t (id integer, s text);\n"
        "insert into t values (1, 'a;b');  /* block ; comment */\n"
        "insert into t values (2, 'it''s; fine');\n"
        "create trigger tr after insert on t begin update t set s = s || '!' where id = new.id; end;\n"
        "insert into t values (3, 'trig');\n";
    const RunResult r = runFile(sqliteLogon(), text);
    EXPECT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
    // The doubled quote in row 2 must be stored as one single quote.
    const QMap<int, QByteArray> want = {{1, "a;b"}, {2, "it's; fine"}, {3, "trig!"}};
    EXPECT_EQ(sqliteRows("t"), want);
}

// A script saved as UTF-8 (with or without a mark) or as UTF-16 with its mark
// stores the same letters.
TEST_F(Script, ScriptEncodingsStoreTheSameLetters)
{
    // The table is created by a script of its own, so each encoding case below only inserts one
    // row.
    ASSERT_EQ(runFile(sqliteLogon(), "create table e (id integer, s text);").exitCode, 0);
    const QString insert = QString::fromUtf8("insert into e values (%1, 'Grüße €');\r\n");
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    // Ids 1 to 4 are plain UTF-8, UTF-8 with the EF BB BF mark, UTF-16 little-endian after FF FE,
    // and UTF-16 big-endian after FE FF; every line ends in CRLF.
    const QByteArray cases[] = {
        insert.arg(1).toUtf8(),
        "\xef\xbb\xbf" + insert.arg(2).toUtf8(),
        QByteArray("\xff\xfe") + QByteArray(le(insert.arg(3))),
        QByteArray("\xfe\xff") + QByteArray(be(insert.arg(4))),
    };
    for (const QByteArray &c : cases)
        EXPECT_EQ(runFile(sqliteLogon(), c).exitCode, 0) << logLines(log).join('\n').toStdString();
    const QByteArray want = QString::fromUtf8("Grüße €").toUtf8();
    // All four rows must hold identical UTF-8 bytes, so no mark is stored or misread and no line
    // ending leaks into the value.
    EXPECT_EQ(sqliteRows("e"), (QMap<int, QByteArray>{{1, want}, {2, want}, {3, want}, {4, want}}));
}

// PostgreSQL: a dollar-quoted function body holds semicolons; the script
// stops at its first failing statement and leaves what ran before it.
TEST_F(Script, PostgresFunctionBodyAndFirstFailure)
{
    // Unique names keep this table and function apart from anything else on the shared server.
    const QString table = testenv::uniqueName("qvsql");
    const QString fn = testenv::uniqueName("qvfn");
    // The $$ body holds two semicolons that must not split it. The fourth statement fails on a
    // non-numeric integer, so the fifth, which inserts 8, must never run.
    const QString text = QStringLiteral("create table %1 (id integer);\n"
                                        "create function %2() returns integer as $$ begin insert into %1 values (7); "
                                        "return 1; end; $$ language plpgsql;\n"
                                        "select %2();\n"
                                        "insert into %1 values ('not a number');\n"
                                        "insert into %1 values (8);\n")
                             .arg(table, fn);
    const RunResult r = runFile(pgLogon(), text.toUtf8());
    const QStringList lines = logLines(log);
    // Exit code 1 is expected because one statement failed.
    EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
    bool failed = false;
    for (const QString &l : lines)
        failed = failed || l.startsWith("[error]\tException on execute sql: ");
    EXPECT_TRUE(failed) << lines.join('\n').toStdString();
    // Even after a failure, the log must still close with the end line.
    EXPECT_EQ(lines.last(), "[info]\tend execute sql.");

    QSqlDatabase c = testenv::addServerDatabase("QPSQL", testenv::postgres(), testenv::uniqueName("pg"));
    ASSERT_TRUE(c.open());
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec("select id from " + table + " order by id"));
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    // Only 7, inserted by the function body, may remain; the failing insert and the later 8 are
    // both absent.
    EXPECT_EQ(ids, QList<int>{7});
    // Cleanup results are not checked, so a failed drop does not fail the test.
    q.exec("drop function " + fn + "()");
    q.exec("drop table " + table);
}

namespace {

// Bit values, so a case can name several backends at once by or-ing them together.
enum Kind { kSqlite = 1, kPostgres = 2, kMariaDb = 4, kOdbcSqlite = 8, kOdbcPostgres = 16, kOdbcMariaDb = 32 };
// The same database reached natively or through ODBC.
const int sqliteLike = kSqlite | kOdbcSqlite, pgLike = kPostgres | kOdbcPostgres, myLike = kMariaDb | kOdbcMariaDb;
// all covers every native and ODBC kind.
const int all = sqliteLike | pgLike | myLike;

// One backend under test: its label for messages, the logon arguments passed to the program, and
// the words its duplicate-key errors contain.
struct ScriptKind {
    Kind kind;
    const char *label;
    QStringList logon;
    // How the database words a duplicate key.
    QString duplicateKey;
};

// One script and its expected outcome: a mask of the kinds it runs on, the rows left afterwards
// keyed by id, the exit code, and a substring of the error line when a failure is expected.
struct ScriptCase {
    const char *what;
    int kinds;
    // %1 is the table (id int primary key, s varchar(100)), created before.
    QByteArray script;
    QMap<int, QByteArray> rows;
    int exitCode;
    // Part of the error line; "dup" stands for the kind's duplicate-key words.
    QString error;
};

}

// Scripts run as the database's own shell runs them: their own transactions
// and savepoints, the string and comment rules of each dialect; a statement
// failing inside the script's transaction stops the run with its message
// and leaves nothing of that transaction; a transaction the script leaves
// open is rolled back and named, not dropped in silence at exit 0; a NUL
// byte stops the script before any statement runs. The rows are read over a
// connection of the test's own.
TEST_F(Script, EachDialectRunsItsOwnSyntax)
{
    // The same server description serves both the MariaDB logon and the check connection opened
    // after each run.
    const testenv::Server my = testenv::mariadb();
    // The ODBC SQLite source is a file in the servers directory, which the check opens directly.
    const QString odbcSqliteFile = testenv::serversDir() + "/odbc_sqlite.db";
    const ScriptKind kinds[] = {
        {kSqlite, "SQLite", sqliteLogon(), "UNIQUE constraint failed"},
        {kPostgres, "PostgreSQL", pgLogon(), "duplicate key"},
        {kMariaDb, "MariaDB", testenv::myLogon(my.user, my.password), "Duplicate entry"},
        {kOdbcSqlite, "ODBC SQLite", testenv::odbcLogon(testenv::odbcSqliteDsn()), "UNIQUE constraint failed"},
        {kOdbcPostgres, "ODBC PostgreSQL", testenv::odbcLogon(testenv::odbcPostgresDsn()), "duplicate key"},
        {kOdbcMariaDb, "ODBC MariaDB", testenv::odbcLogon(testenv::odbcMariaDbDsn()), "Duplicate entry"},
    };
    // Some cases need a trace. In "failure inside the script's transaction", the repeated id 1
    // aborts the transaction, so row 1 is gone as well. In the MariaDB strings case, 1--1 stores
    // "2" because -- with no following space is not a comment there, giving 1 - (-1). In "error in
    // a later statement", the $$ delimiter makes three inserts one text, and row 1 stays. The ODBC
    // COPY cases keep row 1 and never run row 3.
    const ScriptCase cases[] = {
        {"own transaction", all, "begin; insert into %1 values (1, 'a'); commit;", {{1, "a"}}, 0, {}},
        {"begin transaction .. end",
         sqliteLike | pgLike,
         "begin transaction;\ninsert into %1 values (1, 'a');\nend;\n",
         {{1, "a"}},
         0,
         {}},
        {"begin immediate",
         sqliteLike,
         "BEGIN IMMEDIATE TRANSACTION;\ninsert into %1 values (1, 'a');\nCOMMIT TRANSACTION;",
         {{1, "a"}},
         0,
         {}},
        {"rollback, then a statement of its own",
         all,
         "begin;\ninsert into %1 values (1, 'a');\nrollback;\ninsert into %1 values (2, 'b');\n",
         {{2, "b"}},
         0,
         {}},
        {"savepoints",
         all,
         "begin; insert into %1 values (1, 'a'); savepoint s1; insert into %1 values (2, 'b');\n"
         "rollback to savepoint s1; insert into %1 values (3, 'c'); release savepoint s1; commit;",
         {{1, "a"}, {3, "c"}},
         0,
         {}},
        {"MariaDB block stays whole",
         myLike,
         "begin not atomic insert into %1 values (1, 'a'); insert into %1 values (2, 'b'); end;\n",
         {{1, "a"}, {2, "b"}},
         0,
         {}},
        {"failure inside the script's transaction",
         all,
         "begin;\ninsert into %1 values (1, 'a');\ninsert into %1 values (1, 'again');\n"
         "insert into %1 values (2, 'b');\ncommit;\n",
         {},
         1,
         "dup"},
        {"transaction left open", all, "begin;\ninsert into %1 values (1, 'a');\n", {}, 1, "did not commit"},
        {"autocommit off, no commit",
         myLike,
         "set autocommit = 0;\ninsert into %1 values (1, 'a');\n",
         {},
         1,
         "did not commit"},
        {"ends with a select", all, "insert into %1 values (1, 'a');\nselect * from %1;", {{1, "a"}}, 0, {}},
        {"PostgreSQL strings and comments",
         pgLike,
         "insert into %1 values (1, E'it\\'s; fine'), (2, E'a\\\\b'), (3, U&'d\\0061t;'), (4, 'c\\');\n"
         "/* a /* nested; */ comment; */ insert into %1 values (5, $q$x;y$q$);",
         {{1, "it's; fine"}, {2, "a\\b"}, {3, "dat;"}, {4, "c\\"}, {5, "x;y"}},
         0,
         {}},
        {"PostgreSQL BEGIN ATOMIC body",
         pgLike,
         "create function %1_f(v int) returns int language sql\nbegin atomic\n  insert into %1 values (v, 'f');\n"
         "  select v;\nend;\nselect %1_f(4);\ndrop function %1_f(int);\n",
         {{4, "f"}},
         0,
         {}},
        {"MariaDB strings and comments",
         myLike,
         "insert into %1 values (1, 'it\\'s; fine'), (2, \"q\\\";\"), (3, 'a\\\\;b'); # c;omment\n"
         "insert into %1 values (4, 'x') -- c;omment\n;\n"
         "insert into %1 values (5, 1--1); insert into %1 values (6, 'y');",
         {{1, "it's; fine"}, {2, "q\";"}, {3, "a\\;b"}, {4, "x"}, {5, "2"}, {6, "y"}},
         0,
         {}},
        {"COPY FROM STDIN data lines",
         kPostgres,
         "insert into %1 values (1, 'a');\ncopy %1 from stdin;\n2\tb;c\n\\.\ninsert into %1 values (3, 'c');\n"
         "copy %1 to stdout;\n",
         {{1, "a"}, {2, "b;c"}, {3, "c"}},
         0,
         {}},
        {"COPY FROM STDIN refused before it runs",
         kOdbcPostgres,
         "insert into %1 values (1, 'a');\ncopy %1 from stdin;\n2\tb\n\\.\ninsert into %1 values (3, 'c');\n",
         {{1, "a"}},
         1,
         "do not run through ODBC"},
        {"COPY TO STDOUT refused before it runs",
         kOdbcPostgres,
         "insert into %1 values (1, 'a');\ncopy (select 1) to stdout;\ninsert into %1 values (3, 'c');\n",
         {{1, "a"}},
         1,
         "do not run through ODBC"},
        {"error in a later statement of one text",
         kMariaDb,
         "DELIMITER $$\ninsert into %1 values (1, 'a'); insert into %1 values (1, 'b'); insert into %1 values (2, "
         "'c')$$\nDELIMITER ;\ninsert into %1 values (3, 'd');\n",
         {{1, "a"}},
         1,
         "dup"},
        {"procedure that selects, then fails",
         myLike,
         "create procedure %1_p() begin select 1; insert into %1 values (1, 'a'); insert into %1 values (1, 'b'); "
         "end;\ncall %1_p();\ninsert into %1 values (2, 'c');\n",
         {{1, "a"}},
         1,
         "dup"},
        {"NO_BACKSLASH_ESCAPES set by the script",
         myLike,
         "set sql_mode = 'NO_BACKSLASH_ESCAPES';\ninsert into %1 values (1, 'C:\\');\n"
         "insert into %1 values (2, 'x');\nset sql_mode = '';\ninsert into %1 values (3, 'it\\'s;');\n",
         {{1, "C:\\"}, {2, "x"}, {3, "it's;"}},
         0,
         {}},
        {"standard_conforming_strings off",
         pgLike,
         "set standard_conforming_strings = off;\nset escape_string_warning = off;\n"
         "insert into %1 values (1, 'a\\'b;c');\nset standard_conforming_strings = on;\n"
         "insert into %1 values (2, 'd\\');\n",
         {{1, "a'b;c"}, {2, "d\\"}},
         0,
         {}},
        {"NUL byte",
         all,
         QByteArray("insert into %1 values (1, 'a');\ninsert into %1 values (2, 'b');\n"
                    "insert into %1 values (3, 'c")
             + QByteArray(1, '\0') + "');\n",
         {},
         1,
         "holds a NUL byte at line 3"},
    };
    // Every kind is paired with every case whose mask holds the kind's bit; all other pairs are
    // skipped.
    for (const ScriptKind &k : kinds) {
        for (const ScriptCase &c : cases) {
            if (!(c.kinds & k.kind))
                continue;
            const QString what = QStringLiteral("%1, %2").arg(QLatin1String(k.label), QLatin1String(c.what));
            // Each pair gets a new table, so no case sees rows left by another.
            const QString table = testenv::uniqueName("qvtx");
            // The table is created in a run of its own, so a case's failure or rollback cannot
            // take the table with it.
            ASSERT_EQ(
                runFile(k.logon, "create table " + table.toUtf8() + " (id int primary key, s varchar(100));").exitCode,
                0)
                << what.toStdString() << "\n"
                << logLines(log).join('\n').toStdString();
            QByteArray script = c.script;
            // Every %1 is replaced, including inside derived names such as %1_f and %1_p, so those
            // objects are unique per pair too.
            script.replace("%1", table.toUtf8());
            const RunResult r = runFile(k.logon, script);
            const QStringList lines = logLines(log);
            const QString trace = what + "\n" + lines.join('\n');
            EXPECT_EQ(r.exitCode, c.exitCode) << trace.toStdString();
            if (!c.error.isEmpty()) {
                // Each database words the error differently, so "dup" becomes this kind's phrase,
                // for example "Duplicate entry" for MariaDB.
                const QString error = c.error == u"dup" ? k.duplicateKey : c.error;
                bool named = false;
                for (const QString &l : lines)
                    named = named || (l.startsWith("[error]\tException on execute sql: ") && l.contains(error));
                EXPECT_TRUE(named) << trace.toStdString();
            }

            // The check connection depends on the kind. SQLite kinds open the file, the fixture's
            // file natively or the shared ODBC file. The others reach the server with QPSQL or
            // QMYSQL. Either way, rows are read apart from the program's own connection.
            std::unique_ptr<testenv::ScopedDatabase> check;
            if (k.kind & sqliteLike)
                check = std::make_unique<testenv::ScopedDatabase>(k.kind == kSqlite ? db : odbcSqliteFile);
            else
                check = std::make_unique<testenv::ScopedDatabase>((k.kind & pgLike) ? "QPSQL" : "QMYSQL",
                                                                  (k.kind & pgLike) ? testenv::postgres() : my);
            ASSERT_TRUE(check->db.open()) << what.toStdString();
            QMap<int, QByteArray> rows;
            {
                QSqlQuery q(check->db);
                EXPECT_TRUE(q.exec("select id, s from " + table)) << what.toStdString();
                while (q.next())
                    rows[q.value(0).toInt()] = q.value(1).toString().toUtf8();
                // The table is dropped before the rows are compared, so it is removed whether or
                // not the expectation holds.
                q.exec("drop table " + table);
            }
            EXPECT_EQ(rows, c.rows) << trace.toStdString();
        }
    }
}

// A script's select or COPY TO STDOUT of more rows than the program may hold
// runs in bounded memory: its rows are read and dropped a row at a time.
TEST_F(Script, LargeResultsRunInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#else
    // The MariaDB server description supplies the user and password for that case's logon.
    const testenv::Server my = testenv::mariadb();
    const struct {
        const char *label;
        QStringList logon;
        QByteArray script;
    } cases[] = {
        {"PostgreSQL", pgLogon(),
         "select repeat('x', 1000) from generate_series(1, 1000000);\n"
         "copy (select repeat('x', 1000) from generate_series(1, 1000000)) to stdout;\n"},
        {"MariaDB", testenv::myLogon(my.user, my.password), "select repeat('x', 1000) from seq_1_to_1000000;\n"},
    };
    for (const auto &c : cases) {
        const QString file = dir + "/" + testenv::uniqueName("big") + ".sql";
        writeFile(file, c.script);
        QFile::remove(log);
        // Each run is started through prlimit, which caps the program's address space. A run that
        // had to hold all rows would fail to allocate, so exit code 0 is what shows the rows were
        // dropped.
        RunOptions options;
        // About 1 GB of rows against 500 MB of address space.
        options.launcher = {"prlimit", "--as=500000000", "--"};
        // The sql= and logfile= arguments are given directly, so the launcher options can be
        // passed as well.
        const RunResult r = runQuorvane(c.logon + QStringList{"sql=" + file, "logfile=" + log}, options);
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << logLines(log).join('\n').toStdString();
    }
#endif
}

// A script is read a piece at a time: a script of about 33 MB (COPY data,
// many inserts) runs and is logged within an address space of 300 MB, and
// every row arrives.
TEST_F(Script, LargeScriptsRunInBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#else
    const testenv::Server my = testenv::mariadb();
    const QString table = testenv::uniqueName("bigs").toLower();
    const QByteArray value(100, 'x');
    // 300000 rows of 100-byte values: each COPY line is at most 6 + 1 + 100 + 1 = 108 bytes, about
    // 32 MB in all.
    constexpr int rows = 300000;
    QByteArray copy =
        "create table " + table.toUtf8() + " (id int, s text);\ncopy " + table.toUtf8() + " from stdin;\n";
    QByteArray inserts = "create table " + table.toUtf8() + " (id int, s text);\nbegin;\n";
    // Reserving about 110 and 120 bytes per row up front avoids repeated regrowth while the two
    // scripts are built.
    copy.reserve(rows * 110);
    inserts.reserve(rows * 120);
    for (int i = 0; i < rows; ++i) {
        copy += QByteArray::number(i) + '\t' + value + '\n';
        // Inserts of 500 rows each.
        inserts += (i % 500 == 0 ? "insert into " + table.toUtf8() + " values " : QByteArray(",\n")) + "("
            + QByteArray::number(i) + ", '" + value + "')" + (i % 500 == 499 ? ";\n" : "");
    }
    // A line holding only \. ends the COPY data.
    copy += "\\.\n";
    // All inserts run inside the begin opened at the top, so nothing persists unless this commit
    // runs.
    inserts += "commit;\n";
    const struct {
        const char *label;
        QStringList logon;
        QByteArray script;
        const char *driver;
        testenv::Server server;
        int rows;
    } cases[] = {
        {"PostgreSQL COPY", pgLogon(), copy, "QPSQL", testenv::postgres(), rows},
        {"MariaDB inserts", testenv::myLogon(my.user, my.password), inserts, "QMYSQL", my, rows},
    };
    for (const auto &c : cases) {
        const QString file = dir + "/" + testenv::uniqueName("big") + ".sql";
        writeFile(file, c.script);
        QFile::remove(log);
        RunOptions options;
        options.launcher = {"prlimit", "--as=300000000", "--"};
        const RunResult r = runQuorvane(c.logon + QStringList{"sql=" + file, "logfile=" + log}, options);
        // The large script file is removed right after its run.
        QFile::remove(file);
        // The log contains the whole script, so only its last 2000 characters are printed on
        // failure.
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << logLines(log).join('\n').right(2000).toStdString();
        EXPECT_GT(QFileInfo(log).size(), c.script.size()) << c.label; // the script is in the log
        testenv::ScopedDatabase check(c.driver, c.server);
        ASSERT_TRUE(check.db.open());
        QSqlQuery q(check.db);
        // Every row must arrive, so the count must equal exactly 300000.
        EXPECT_TRUE(q.exec("select count(*) from " + table) && q.next() && q.value(0).toInt() == c.rows) << c.label;
        // The table is dropped if it exists, and the result is not checked.
        q.exec("drop table if exists " + table);
    }
#endif
}
