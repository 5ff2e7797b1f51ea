// An export task never changes the data it reads: a query that is not a
// select ends the run with a line naming it (exit code 1) and every row stays.
#include "blackbox/Backends.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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
    const QString statements[] = {"delete from t", "update t set content = null", "drop table t",
                                  "pragma journal_mode = wal"};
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
    if (testenv::hasServer(b)) {
        db = testenv::checkDatabase(b, name);
    } else {
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(sqliteFile);
    }
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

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
    const QString hex = b.server == 'P' ? "encode(content, 'hex')" : "hex(content)";
    QSqlQuery q(db);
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
    const LimitedMariaDbUser my;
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
    for (const testenv::Backend &b : testenv::sqlBackends()) {
        SCOPED_TRACE(b.title);
        const QString dir = testenv::makeTempDir("rodb");
        const QString file = QLatin1String(b.label) == QLatin1String("OdbcSqlite")
            ? testenv::serversDir() + "/odbc_sqlite.db"
            : dir + "/data.db";
        const QString table = testenv::uniqueName("qvro");
        const QString conn = testenv::uniqueName("chk");
        {
            QSqlDatabase db = OpenCheck(b, file, conn);
            ASSERT_TRUE(Exec(db, QString("create table %1 (name varchar(40), content %2)").arg(table, b.blobType)));
            QSqlQuery ins(db);
            ins.prepare("insert into " + table + " (name, content) values (?, ?)");
            for (const auto &[name, value] : {std::pair{"a", QByteArray("\x01", 1)}, {"b", QByteArray("\x02\x03")}}) {
                ins.addBindValue(QString(name));
                ins.addBindValue(value);
                ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
            }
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
            if (!QByteArray(c.servers).contains(b.server))
                continue;
            SCOPED_TRACE(c.what);
            const QString out = dir + "/" + testenv::uniqueName("out"), created = testenv::uniqueName("qvnew");
            if (!c.noFolder)
                QDir().mkpath(out);
            const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
            writeIni(task,
                     {"[Export]", "FromType=1", "Query=" + QString(c.query).replace("%1", table).replace("%2", created),
                      "LobField=content", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
            const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
            const RunResult r = runTask(logon, task, log);
            const QStringList lines = logLines(log);
            const std::string shown = lines.join('\n').toStdString();
            {
                QSqlDatabase db = OpenCheck(b, file, conn + "x");
                EXPECT_EQ(Rows(db, b, table), "a=01,b=0203") << shown;
                EXPECT_FALSE(HasTable(db, created)) << shown;
            }
            QSqlDatabase::removeDatabase(conn + "x");
            if (c.reads) {
                EXPECT_EQ(r.exitCode, 0) << shown;
                EXPECT_EQ(
                    fileTree(out),
                    (QMap<QString, QByteArray>{{"a.bin", QByteArray("\x01", 1)}, {"b.bin", QByteArray("\x02\x03")}}));
            } else {
                EXPECT_EQ(r.exitCode, 1) << shown;
                // The task's own line, then the reason.
                EXPECT_EQ(lines.size(), 2) << shown;
                const QRegularExpression reason(c.noFolder ? "does not exist" : "read.?only",
                                                QRegularExpression::CaseInsensitiveOption);
                EXPECT_TRUE(lines.value(1).contains(reason)) << shown;
                EXPECT_TRUE(fileTree(out).isEmpty()) << shown;
            }
        }
        {
            QSqlDatabase db = OpenCheck(b, file, conn);
            QSqlQuery q(db);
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
    for (const testenv::Backend &b : testenv::sqlBackends()) {
        if (b.server != 'P' && b.server != 'M')
            continue;
        SCOPED_TRACE(b.title);
        const QString dir = testenv::makeTempDir("rofile");
        const QString table = testenv::uniqueName("qvrf");
        const QString conn = testenv::uniqueName("chk");
        {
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
            EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
            EXPECT_TRUE(lines.value(1).contains("writes a file on the database server"))
                << lines.join('\n').toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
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
