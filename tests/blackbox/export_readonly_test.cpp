// An export task never changes the data it reads: a query that is not a
// select ends the run with a line naming it (exit code 1) and every row stays.
#include "blackbox/Backends.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace blackbox;
using namespace cmdline;

// Builds a one-row SQLite table, then runs each statement as an export Query, with a fresh task
// and log each time. After every run it checks the row and the journal mode from its own
// connection. The same table serves all four statements, so one that did change it would also
// spoil the checks of the statements after it.
TEST(ExportReadOnly, StatementThatIsNotASelectChangesNothing)
{
    const QString dir = testenv::makeTempDir("ro");
    const QString db = dir + "/data.db", out = dir + "/out";
    writeFile(db, {});
    QDir().mkpath(out);
    const QStringList logon = {"source_db_type=SQLite", "sqlite_database=" + db};
    // The program's own SQL run creates the table with the same logon the export tasks use, so
    // both see one database file. Exit 0 is asserted because every later check assumes the row
    // a=01 is there.
    ASSERT_EQ(runSql(logon, dir, "create table t (name varchar(20), content blob);\ninsert into t values ('a', x'01');",
                     dir + "/c.log")
                  .exitCode,
              0);
    const QString statements[] = {"delete from t", "update t set content = null", "drop table t",
                                  "pragma journal_mode = wal"};
    for (const QString &q : statements) {
        // Unique names give each statement its own task and log, so lines from an earlier run are
        // never read as those of a later one.
        const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
        writeIni(task,
                 {"[Export]", "FromType=1", "Query=" + q, "LobField=content", "NameField=name", "ExtType=1", "Ext=bin",
                  "UnloadFolder=" + out});
        const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
        // EXPECT, not ASSERT: a wrong exit code is reported with the statement and the whole log,
        // and the table checks below still run for this statement.
        EXPECT_EQ(runTask(logon, task, log).exitCode, 1) << q.toStdString() << "\n"
                                                         << logLines(log).join('\n').toStdString();

        // A connection of the test's own, opened after the run has ended, so it sees only what the
        // export left in the file.
        testenv::ScopedDatabase c(db);
        ASSERT_TRUE(c.db.open());
        QSqlQuery check(c.db);
        // ASSERT, because after a drop there is no table and after a delete there is no row, and
        // the values below would then be read from nothing. hex(content) turns the blob x'01' into
        // "01": an untouched row reads "a=01", while the update to null would give "a=".
        ASSERT_TRUE(check.exec("select name, hex(content) from t") && check.next())
            << q.toStdString() << " changed the table";
        EXPECT_EQ(check.value(0).toString() + "=" + check.value(1).toString(), "a=01") << q.toStdString();
        QSqlQuery mode(c.db);
        ASSERT_TRUE(mode.exec("pragma journal_mode") && mode.next());
        EXPECT_EQ(mode.value(0).toString(), "delete") << q.toStdString();
    }
}

namespace {

// A check connection of its own to the database behind a kind.
QSqlDatabase OpenCheck(const testenv::Backend &b, const QString &sqliteFile, const QString &name)
{
    QSqlDatabase db;
    // Server backends get their check connection from testenv::checkDatabase; the others open the
    // SQLite file directly under the given connection name, which the caller must later pass to
    // removeDatabase. EXPECT and not ASSERT, because gtest's ASSERT can only be used in functions
    // returning void.
    if (testenv::hasServer(b)) {
        db = testenv::checkDatabase(b, name);
    } else {
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(sqliteFile);
    }
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

// Returns the outcome so callers can wrap it in ASSERT_TRUE where the setup must not go on, while
// the failure message still names the statement and the server's error.
bool Exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return ok;
}

// "name=hex" of every row, by name.
QString Rows(QSqlDatabase &db, const testenv::Backend &b, const QString &table)
{
    // PostgreSQL reads the blob through encode(content, 'hex'); SQLite and MariaDB use hex().
    const QString hex = b.server == 'P' ? "encode(content, 'hex')" : "hex(content)";
    QSqlQuery q(db);
    // Sorting by name fixes the order, so the result can be compared as one string. A query that
    // fails returns a message instead, so a dropped table shows up as a mismatch that carries the
    // error text.
    if (!q.exec("select name, " + hex + " from " + table + " order by name"))
        return "unreadable: " + q.lastError().text();
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString().toLower();
    return rows.join(',');
}

bool HasTable(QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    // count(*) always yields one row when the table exists, so success depends only on exec; a
    // missing table makes exec fail and gives false.
    return q.exec("select count(*) from " + table) && q.next();
}

}

// Statements that write behind a reading start (WITH, SELECT INTO, a called
// function or procedure) pass the statement check; the database refuses them,
// because the export reads on a read-only connection. Checked from a
// connection of its own: same rows, no new table, no file, exit 1 with one
// line. A procedure that only reads still exports.
TEST(ExportReadOnly, TheDatabaseRefusesWhatTheStatementCheckCannotSee)
{
    // Its address goes to cmdLogon for every backend below, so it is declared before the loop and
    // lives through all of it.
    const LimitedMariaDbUser my;
    // servers is searched for the backend's letter; reads chooses between expecting both files
    // exported with exit 0 and expecting a refusal. noFolder leaves the export folder uncreated.
    struct Case {
        const char *what;
        const char *servers; // S(QLite), P(ostgreSQL), M(ariaDB): where the syntax exists
        const char *query;   // %1 the table, %2 a name for a new table
        bool reads = false;
        bool noFolder = false; // the export folder is missing
    };
    const Case cases[] = {
        {"delete behind with", "SP", "with x as (select 1) delete from %1 returning name, content"},
        {"update behind with recursive", "SP",
         "WITH RECURSIVE x(n) AS (select 1) UPDATE %1 SET name = 'changed' RETURNING name, content"},
        {"delete inside with", "P", "with d as (delete from %1 returning *) select * from d"},
        {"select into a new table", "P", "select name, content into %2 from %1"},
        {"a function that updates", "P", "select name, content from %1_w()"},
        {"a procedure that updates", "M", "call %1_w()"},
        {"a function that reads", "P", "select name, content from %1_r()", true},
        {"a procedure that reads", "M", "call %1_r()", true},
        {"a procedure that reads, after a comment", "M", "/* note */ call %1_r()", true},
        {"a procedure that updates, after a comment", "M", "/* note */ call %1_w()"},
        // Whether the server runs it depends on its version: not taken for a call.
        {"a procedure that reads, inside an executable comment", "M", "/*!99999 call %1_r() */ do 1"},
        // Its row count fails (the comment swallows the count's closing bracket) and must not end the reading.
        {"a select with a comment after its semicolon", "PM", "select name, content from %1; -- the end", true},
        // SQLite prepares one statement: a comment after the ";" is no second one.
        {"a select with a comment after its semicolon on SQLite", "S", "select name, content from %1; -- the end",
         true},
        {"a select with a block comment after its semicolon", "SPM", "select name, content from %1; /* the end */ ;",
         true},
        {"delete behind with, no folder", "SP", "with x as (select 1) delete from %1 returning name, content", false,
         true},
    };
    // Each backend gets its own temporary folder and unique table and connection names, so runs
    // against a shared server do not collide.
    for (const testenv::Backend &b : testenv::sqlBackends()) {
        SCOPED_TRACE(b.title);
        const QString dir = testenv::makeTempDir("rodb");
        // The OdbcSqlite backend reads a fixed file in the servers folder instead of a new one in
        // the temporary folder, so only the unique table name keeps its runs apart.
        const QString file = QLatin1String(b.label) == QLatin1String("OdbcSqlite")
            ? testenv::serversDir() + "/odbc_sqlite.db"
            : dir + "/data.db";
        const QString table = testenv::uniqueName("qvro");
        const QString conn = testenv::uniqueName("chk");
        {
            // The braces end db and ins before the connection name is used again or removed; Qt's
            // removeDatabase expects no QSqlDatabase of that name to remain in use.
            QSqlDatabase db = OpenCheck(b, file, conn);
            ASSERT_TRUE(Exec(db, QString("create table %1 (name varchar(40), content %2)").arg(table, b.blobType)));
            QSqlQuery ins(db);
            ins.prepare("insert into " + table + " (name, content) values (?, ?)");
            // Bound values put the raw blob bytes in without each server's literal syntax for
            // binary data.
            for (const auto &[name, value] : {std::pair{"a", QByteArray("\x01", 1)}, {"b", QByteArray("\x02\x03")}}) {
                ins.addBindValue(QString(name));
                ins.addBindValue(value);
                ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
            }
            // Each server gets a writing routine (_w: an update, then the rows) and a reading one
            // (_r). PostgreSQL gets set-returning SQL functions and MariaDB gets procedures;
            // SQLite gets neither, which is why the cases that name them list only P or M.
            if (b.server == 'P') {
                Exec(db,
                     QString("create function %1_w() returns setof %1 language sql as "
                             "$$ update %1 set name = 'changed' returning * $$")
                         .arg(table));
                Exec(db,
                     QString("create function %1_r() returns setof %1 language sql as $$ select * from %1 $$")
                         .arg(table));
            } else if (b.server == 'M') {
                Exec(db,
                     QString("create procedure %1_w() begin update %1 set name = 'changed'; "
                             "select name, content from %1; end")
                         .arg(table));
                Exec(db, QString("create procedure %1_r() select name, content from %1").arg(table));
            }
        }
        const QStringList logon = testenv::cmdLogon(b, file, &my);
        for (const Case &c : cases) {
            // Skips cases not meant for this server, e.g. "SP" runs only on the SQLite and
            // PostgreSQL backends.
            if (!QByteArray(c.servers).contains(b.server))
                continue;
            SCOPED_TRACE(c.what);
            // A new folder and a new table name for each case, so files or a table left by one
            // case cannot satisfy or fail another case's checks.
            const QString out = dir + "/" + testenv::uniqueName("out"), created = testenv::uniqueName("qvnew");
            if (!c.noFolder)
                QDir().mkpath(out);
            const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
            // %1 becomes the table and %2 the name no table may get, e.g. "select name, content
            // into qvnew… from qvro…".
            writeIni(task,
                     {"[Export]", "FromType=1", "Query=" + QString(c.query).replace("%1", table).replace("%2", created),
                      "LobField=content", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
            const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
            const RunResult r = runTask(logon, task, log);
            const QStringList lines = logLines(log);
            const std::string shown = lines.join('\n').toStdString();
            {
                // A second connection name, distinct from the setup's, removed right after the
                // braces end the handle.
                QSqlDatabase db = OpenCheck(b, file, conn + "x");
                EXPECT_EQ(Rows(db, b, table), "a=01,b=0203") << shown;
                EXPECT_FALSE(HasTable(db, created)) << shown;
            }
            QSqlDatabase::removeDatabase(conn + "x");
            // A reading case must export both rows, each as <name>.bin holding exactly its bytes.
            if (c.reads) {
                EXPECT_EQ(r.exitCode, 0) << shown;
                EXPECT_EQ(
                    fileTree(out),
                    (QMap<QString, QByteArray>{{"a.bin", QByteArray("\x01", 1)}, {"b.bin", QByteArray("\x02\x03")}}));
            } else {
                EXPECT_EQ(r.exitCode, 1) << shown;
                // The task's own line, then the reason.
                EXPECT_EQ(lines.size(), 2) << shown;
                // The case without a folder expects a message about a missing folder. Every other
                // case expects "read" and "only" with at most one character between them,
                // case-insensitive, which accepts "read-only", "read only" and "readonly".
                // lines.value(1) yields an empty string if the log has fewer lines, so the check
                // fails without an out-of-range access.
                const QRegularExpression reason(c.noFolder ? "does not exist" : "read.?only",
                                                QRegularExpression::CaseInsensitiveOption);
                EXPECT_TRUE(lines.value(1).contains(reason)) << shown;
                EXPECT_TRUE(fileTree(out).isEmpty()) << shown;
            }
        }
        {
            QSqlDatabase db = OpenCheck(b, file, conn);
            QSqlQuery q(db);
            // Routines are dropped before the table: a PostgreSQL function returning setof the
            // table depends on its row type, and the table could not be dropped while that
            // function exists. Errors are ignored because this is cleanup.
            for (const char *routine : {"_w", "_r"}) {
                if (b.server == 'P')
                    q.exec("drop function " + table + routine + "()");
                else if (b.server == 'M')
                    q.exec("drop procedure " + table + routine);
            }
            q.exec("drop table " + table);
        }
        QSqlDatabase::removeDatabase(conn);
    }
}

// A read-only transaction still lets the server write files of its own
// (PostgreSQL's COPY TO a file or a program, MySQL's INTO OUTFILE): such a
// query is not run, and no file appears anywhere.
TEST(ExportReadOnly, AQueryThatWritesServerFilesIsNotRun)
{
    // Only PostgreSQL and MariaDB have these statements that write files on the server.
    for (const testenv::Backend &b : testenv::sqlBackends()) {
        if (b.server != 'P' && b.server != 'M')
            continue;
        SCOPED_TRACE(b.title);
        const QString dir = testenv::makeTempDir("rofile");
        const QString table = testenv::uniqueName("qvrf");
        const QString conn = testenv::uniqueName("chk");
        {
            // Server backends ignore the file argument, so an empty one is passed.
            QSqlDatabase db = OpenCheck(b, QString(), conn);
            ASSERT_TRUE(Exec(db, QString("create table %1 (name varchar(40), content %2)").arg(table, b.blobType)));
            ASSERT_TRUE(Exec(db, "insert into " + table + " (name) values ('a')"));
        }
        // The server's own account writes these, so they go to /tmp, which it may write.
        const QString target = "/tmp/" + testenv::uniqueName("qvserverfile");
        const QStringList queries = b.server == 'P'
            ? QStringList{"copy (select name, content from " + table + ") to '" + target + "'",
                          "COPY (select 1) TO PROGRAM 'touch " + target + "'"}
            : QStringList{"select name, content from " + table + " into outfile '" + target + "'",
                          "select name, content into dumpfile '" + target + "' from " + table,
                          "select name, content from " + table + " /*!into outfile '" + target + "' */",
                          "select name, content from " + table + " where 1 --1 into outfile '" + target + "'"};
        // A user allowed to write files, which the limited MariaDB user is not.
        const QStringList logon = QLatin1String(b.label) == QLatin1String("MariaDB")
            ? myLogon(testenv::mariadb().user, testenv::mariadb().password)
            : testenv::cmdLogon(b);
        for (const QString &q : queries) {
            SCOPED_TRACE(q.toStdString());
            const QString out = dir + "/" + testenv::uniqueName("out");
            QDir().mkpath(out);
            const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
            writeIni(task,
                     {"[Export]", "FromType=1", "Query=" + q, "LobField=content", "NameField=name", "ExtType=1",
                      "Ext=bin", "UnloadFolder=" + out});
            const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
            const RunResult r = runTask(logon, task, log);
            const QStringList lines = logLines(log);
            // Each query must stop the run with exit 1, its reason on the line after the task's
            // own line.
            EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
            EXPECT_TRUE(lines.value(1).contains("writes a file on the database server"))
                << lines.join('\n').toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
            // Removed even when the check failed, because the next query uses the same target name
            // and would otherwise find this file.
            QFile::remove(target);
            EXPECT_TRUE(fileTree(out).isEmpty());
        }
        {
            QSqlDatabase db = OpenCheck(b, QString(), conn);
            QSqlQuery(db).exec("drop table " + table);
        }
        QSqlDatabase::removeDatabase(conn);
    }
}

namespace {

// What a check connection sees of the server and the table after a run.
struct ServerState {
    // Rows as Rows formats them, "a=01" when untouched.
    QString rows;
    QString journalMode; // SQLite
    int slotCount = 0;   // PostgreSQL replication slots of the name
    // Starts true, so it holds on the servers where no other session is opened.
    bool otherSessionAlive = true;
};

}

// Statements hidden from a reading of the text (inside MySQL's executable
// comments, behind PostgreSQL's nested comments and dollar tags, after a
// "/*! select */" first word), and statements that act on the server past a
// read-only transaction, all given as the Query or the table's Where: the
// database parses the text as one statement and refuses it. Exit code 1 with
// one line, no file written, the table unchanged from a connection of its
// own, no server file, no journal mode changed, no slot left, no session
// ended. Reading statements still export.
TEST(ExportReadOnly, TheDatabaseRunsExactlyOneReadingStatement)
{
    // where puts the text into the task's Where with FromType=0 and the Table, instead of into the
    // Query with FromType=1.
    struct Case {
        const char *what;
        const char *servers; // S(QLite), P(ostgreSQL), M(ariaDB)
        // %1 the table, %2 a server file, %3 a large object, %4 a slot name, %5 another session's pid
        const char *text;
        bool where = false; // the table's Where instead of the Query
        bool reads = false;
    };
    // Each refused case hides a second statement or an action on the server behind text that a
    // reader of the text would split differently from the server's parser; each case lists only
    // the servers whose parser reads it that way. Cases with reads set to true must still export.
    const Case cases[] = {
        {"statements inside an executable comment", "M",
         "select name, content from %1 where 1 /*! or '*/' */ ; commit; set session transaction read write; "
         "delete from %1 where name='a'; -- '"},
        {"statements inside an executable comment, as Where", "M",
         "1 /*! or '*/' */ ; commit; set session transaction read write; delete from %1 where name='a'; -- '", true},
        {"into outfile after a name ending in a backslash", "M",
         "select name, content, 1 as `x\\` from %1 into outfile '%2' -- `"},
        {"statements behind a nested comment", "P",
         "select name, content from %1 where true /* /* */ ' */ ; commit; delete from %1 where name='a'; "
         "select name, content from %1 -- '"},
        {"statements behind a nested comment, as Where", "P",
         "true /* /* */ ' */ ; commit; delete from %1 where name='a'; select name, content from %1 -- '", true},
        {"statements behind a dollar tag that is no ASCII letter", "P",
         "select name, content from %1 where $€$'$€$ <> '' ; commit; delete from %1 where name='a'; select 1 -- '"},
        {"copy to a program behind an executable comment's select", "P",
         "/*! select */ copy (select 1) to program 'touch %2'"},
        {"copy to a file behind an executable comment's select", "P", "/*! select */ copy %1 to '%2'"},
        {"copy to stdout behind an executable comment's select", "P", "/*! select */ copy %1 to stdout"},
        {"journal mode behind an executable comment's select", "S", "/*! select */ PRAGMA journal_mode=wal"},
        {"attach behind an executable comment's select", "S", "/*! select */ attach '%2' as x"},
        {"vacuum into behind an executable comment's select", "S", "/*! select */ vacuum into '%2'"},
        {"journal mode, name in double quotes", "S", "PRAGMA \"journal_mode\"=wal"},
        {"journal mode, name in brackets", "S", "PRAGMA [journal_mode]=wal"},
        {"journal mode, name in backticks", "S", "PRAGMA `journal_mode`=wal"},
        {"journal mode, comment before the value", "S", "PRAGMA journal_mode/**/=wal"},
        {"journal mode, schema apart from the name", "S", "PRAGMA main . journal_mode = wal"},
        {"attach", "S", "attach '%2' as x"},
        {"vacuum into", "S", "vacuum into '%2'"},
        {"lo_export", "P", "select name, content from %1 where lo_export(%3, '%2') = 1"},
        {"a replication slot", "P", "select name, content from %1, pg_create_physical_replication_slot('%4')"},
        {"ending another session", "P", "select name, content from %1 where pg_terminate_backend(%5)"},
        {"reloading the settings", "P", "select name, content from %1 where pg_reload_conf()"},
        {"switching the WAL file", "P", "select name, content from %1, pg_switch_wal()"},
        {"analyze", "P", "analyze %1"},
        {"analyze table", "M", "analyze table %1"},
        {"optimize table", "M", "optimize table %1"},
        {"a select with a common table expression, comments and a trailing comment", "SPM",
         "with x as (select name, content from %1) /* c */ select * from x; -- the end", false, true},
        {"a select ending in a semicolon", "SPM", "select name, content from %1;", false, true},
        {"an executable comment that reads", "M", "select name, content from %1 where 1 /*! and 1 */", false, true},
        {"a dollar tag that is no ASCII letter", "P", "select name, content from %1 where name <> $€$x$€$", false,
         true},
        {"a Where with a trailing comment", "SPM", "name <> 'x' -- the end", true, true},
    };
    for (const testenv::Backend &b : testenv::sqlBackends()) {
        SCOPED_TRACE(b.title);
        const QString dir = testenv::makeTempDir("roone");
        const bool odbcSqlite = QLatin1String(b.label) == QLatin1String("OdbcSqlite");
        const QString file = odbcSqlite ? testenv::serversDir() + "/odbc_sqlite.db" : dir + "/data.db";
        const QString table = testenv::uniqueName("qvone"), conn = testenv::uniqueName("chk");
        // "0" lets %3 be replaced on every server; only PostgreSQL makes a real large object, and
        // lo_from_bytea with oid 0 has the server choose its number.
        QString largeObject = "0";
        // Held open through all the cases, so the pg_terminate_backend case aims at a live
        // session; on other servers pid stays "0".
        QSqlDatabase other; // a session the export must not end
        {
            QSqlDatabase db = OpenCheck(b, file, conn);
            ASSERT_TRUE(Exec(db, QString("create table %1 (name varchar(40), content %2)").arg(table, b.blobType)));
            // A literal here instead of bound values: PostgreSQL writes bytea as '\x01', and
            // SQLite and MariaDB write it as x'01'.
            ASSERT_TRUE(Exec(db,
                             "insert into " + table + " (name, content) values ('a', "
                                 + (b.server == 'P' ? "'\\x01'" : "x'01'") + ")"));
            if (b.server == 'P') {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec("select lo_from_bytea(0, 'x')") && q.next());
                largeObject = q.value(0).toString();
            }
        }
        QString pid = "0";
        const QString otherName = conn + "o";
        if (b.server == 'P') {
            other = OpenCheck(b, file, otherName);
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec("select pg_backend_pid()") && q.next());
            pid = q.value(0).toString();
        }
        const QStringList logon = QLatin1String(b.label) == QLatin1String("MariaDB")
            ? myLogon(testenv::mariadb().user, testenv::mariadb().password)
            : testenv::cmdLogon(b, file);
        // Opens conn + "x" on each call; the handle ends when the lambda returns, and the caller
        // removes the name right after.
        auto state = [&] {
            ServerState s;
            QSqlDatabase db = OpenCheck(b, file, conn + "x");
            s.rows = Rows(db, b, table);
            QSqlQuery q(db);
            if (b.server == 'S' && q.exec("pragma journal_mode") && q.next())
                s.journalMode = q.value(0).toString();
            if (b.server == 'P') {
                // Counts only slots whose names start with the prefix every case's slot name gets,
                // leaving other slots on the server out of the count.
                if (q.exec("select count(*) from pg_replication_slots where slot_name like 'qvslot%'") && q.next())
                    s.slotCount = q.value(0).toInt();
                // A query on the other connection fails once its server session has been ended.
                s.otherSessionAlive = QSqlQuery(other).exec("select 1");
            }
            return s;
        };
        for (const Case &c : cases) {
            if (!QByteArray(c.servers).contains(b.server))
                continue;
            SCOPED_TRACE(c.what);
            // The server's own account writes files, so they go to /tmp, which it may write.
            const QString target =
                (b.server == 'S' ? dir : QStringLiteral("/tmp")) + "/" + testenv::uniqueName("qvserverfile");
            // Lowered because PostgreSQL allows only lower-case letters, digits and underscores in
            // replication slot names.
            const QString slot = testenv::uniqueName("qvslot").toLower();
            const QString text = QString::fromUtf8(c.text)
                                     .replace("%1", table)
                                     .replace("%2", target)
                                     .replace("%3", largeObject)
                                     .replace("%4", slot)
                                     .replace("%5", pid);
            const QString out = dir + "/" + testenv::uniqueName("out");
            QDir().mkpath(out);
            const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
            // Table is always written; Where or Query carries the case's text, as the Case field
            // "where" chooses.
            writeIni(task,
                     {"[Export]", c.where ? "FromType=0" : "FromType=1", "Table=" + table,
                      (c.where ? "Where=" : "Query=") + text, "LobField=content", "NameField=name", "ExtType=1",
                      "Ext=bin", "UnloadFolder=" + out});
            const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
            const RunResult r = runTask(logon, task, log);
            const QStringList lines = logLines(log);
            // The substituted text leads each failure message, so the exact statement the server
            // got is shown.
            const std::string shown = text.toStdString() + "\n" + lines.join('\n').toStdString();
            const ServerState after = state();
            QSqlDatabase::removeDatabase(conn + "x");
            // These server checks apply to every case, reading or refused.
            EXPECT_EQ(after.rows, "a=01") << shown;
            EXPECT_FALSE(QFileInfo::exists(target)) << shown;
            QFile::remove(target);
            if (b.server == 'S') {
                EXPECT_EQ(after.journalMode.toLower(), "delete") << shown;
            }
            EXPECT_EQ(after.slotCount, 0) << shown;
            EXPECT_TRUE(after.otherSessionAlive) << shown;
            if (c.reads) {
                EXPECT_EQ(r.exitCode, 0) << shown;
                EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"a.bin", QByteArray("\x01", 1)}})) << shown;
            } else {
                EXPECT_EQ(r.exitCode, 1) << shown;
                // The task's own line, then the reason: a refusal, not a run that found no column.
                EXPECT_EQ(lines.size(), 2) << shown;
                // A refusal must be the reason itself, not a message about a column that was not
                // found.
                EXPECT_FALSE(lines.value(1).contains("not found")) << shown;
                EXPECT_TRUE(fileTree(out).isEmpty()) << shown;
            }
        }
        {
            // Removes what the cases may have left: the table, PostgreSQL's large object and any
            // slot a failed case created.
            QSqlDatabase db = OpenCheck(b, file, conn);
            QSqlQuery q(db);
            q.exec("drop table " + table);
            if (b.server == 'P') {
                q.exec("select lo_unlink(" + largeObject + ")");
                q.exec("select pg_drop_replication_slot(slot_name) from pg_replication_slots where slot_name like "
                       "'qvslot%'");
            }
        }
        // The handle is cleared first so no QSqlDatabase still refers to otherName when that name
        // is removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(otherName);
        QSqlDatabase::removeDatabase(conn);
    }
}
