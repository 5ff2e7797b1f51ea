// An export whose query the database ends with an error after it has given
// rows (a MariaDB procedure that selects and then fails, a function in the
// condition that fails at a later row) fails the run: exit 1, one line with
// the server's message, and none of the files the run wrote are left. The
// files that were in the folder before the run stay as they were.
#include "blackbox/Backends.h"

#include <QDir>
#include <QDirIterator>

using namespace blackbox;
using namespace cmdline;

namespace {

bool Exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return ok;
}

// "name=hex" of every row, by name.
QString Rows(QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec("select name, hex(content) from " + table + " order by name"))
        return "unreadable: " + q.lastError().text();
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "=" + q.value(1).toString().toLower();
    return rows.join(',');
}

// Every folder below root.
QStringList Folders(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    return out;
}

}

TEST(ExportQueryFailure, AnErrorAfterTheRowsFailsTheRunAndTakesBackItsFiles)
{
    const LimitedMariaDbUser my;
    struct Case {
        const char *what;
        const char *query;   // %1 the table
        const char *message; // words of the server's message
        bool subFolders = false;
        // MariaDB's ODBC connector (3.1) reports a later result whose rows
        // fail as an empty one: the error never reaches the program.
        bool native = false;
    };
    const Case cases[] = {
        {"a procedure that selects, then writes", "call %1_w()", "READ ONLY transaction"},
        {"a procedure that selects, then signals", "call %1_s()", "qv custom failure"},
        {"a procedure that selects, then fails a select", "call %1_q()", "doesn't exist"},
        {"a procedure that selects twice, the second failing", "call %1_t()", "Subquery returns more than 1 row", false,
         true},
        {"numbered sub-folders", "call %1_s()", "qv custom failure", true},
        // The condition's function fails at the third row, after two were given.
        {"a select whose condition fails at a later row", "select name, content from %1 where %1_f(name)",
         "qv row failure"},
    };
    for (const testenv::Backend &b : testenv::backends({"MariaDB", "OdbcMariaDB"})) {
        SCOPED_TRACE(b.title);
        const QString dir = testenv::makeTempDir("qfail");
        const QString table = testenv::uniqueName("qvqf");
        const QString conn = testenv::uniqueName("chk");
        {
            QSqlDatabase db = testenv::checkDatabase(b, conn);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            ASSERT_TRUE(
                Exec(db, QString("create table %1 (name varchar(40) primary key, content longblob)").arg(table)));
            ASSERT_TRUE(Exec(db, "insert into " + table + " values ('a', x'01'), ('b', x'0203'), ('c', x'04')"));
            const QString select = "select name, content from " + table + " order by name";
            Exec(db,
                 QString("create procedure %1_w() begin %2; insert into %1 values ('d', x'05'); end")
                     .arg(table, select));
            Exec(db,
                 QString("create procedure %1_s() begin %2; signal sqlstate '45000' set message_text = 'qv custom "
                         "failure'; end")
                     .arg(table, select));
            Exec(db, QString("create procedure %1_q() begin %2; select * from %1_missing; end").arg(table, select));
            Exec(db,
                 QString("create procedure %1_t() begin %2; select (select 1 union select 2) as x; end")
                     .arg(table, select));
            Exec(db,
                 QString("create function %1_f(n varchar(40)) returns int deterministic no sql begin if n = 'c' "
                         "then signal sqlstate '45000' set message_text = 'qv row failure'; end if; return 1; end")
                     .arg(table));
        }
        const QStringList logon = testenv::cmdLogon(b, QString(), &my);
        for (const Case &c : cases) {
            if (c.native && b.provider != QLatin1String("MySQL"))
                continue;
            SCOPED_TRACE(c.what);
            const QString out = dir + "/" + testenv::uniqueName("out");
            // The user's own files, beside and below.
            writeFile(out + "/keep.txt", "the user's own");
            writeFile(out + "/old/keep.bin", "kept");
            const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
            QStringList keys = {
                "[Export]",         "FromType=1",         "Query=" + QString(c.query).replace("%1", table),
                "LobField=content", "NameField=name",     "ExtType=1",
                "Ext=bin",          "UnloadFolder=" + out};
            if (c.subFolders)
                keys << "SubFolderCreateType=1"
                     << "SubCount=1";
            writeIni(task, keys);
            const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
            const RunResult r = runTask(logon, task, log);
            const QStringList lines = logLines(log);
            const std::string shown = lines.join('\n').toStdString();
            EXPECT_FALSE(r.crashed) << shown;
            EXPECT_EQ(r.exitCode, 1) << shown;
            // The task's line, then the reason. Where the driver holds the
            // whole result, a failure among its rows comes before the first
            // row; otherwise the run has written files and stops.
            ASSERT_GE(lines.size(), 2) << shown;
            EXPECT_TRUE(lines.at(1).contains(c.message)) << shown;
            if (lines.size() != 2) {
                ASSERT_EQ(lines.size(), 3) << shown;
                EXPECT_TRUE(lines.at(1).startsWith("The run stopped: ")) << shown;
                EXPECT_TRUE(lines.at(1).contains("files this run wrote are removed; nothing is exported.")) << shown;
                EXPECT_TRUE(isSummary(lines.at(2), 0)) << shown;
            }
            EXPECT_EQ(fileTree(out),
                      (QMap<QString, QByteArray>{{"keep.txt", "the user's own"}, {"old/keep.bin", "kept"}}));
            EXPECT_EQ(Folders(out), QStringList{"old"});
        }
        {
            QSqlDatabase db = testenv::checkDatabase(b, conn + "x");
            ASSERT_TRUE(db.open());
            EXPECT_EQ(Rows(db, table), "a=01,b=0203,c=04");
            QSqlQuery q(db);
            for (const char *routine : {"_w", "_s", "_q", "_t"})
                q.exec("drop procedure " + table + routine);
            q.exec("drop function " + table + "_f");
            q.exec("drop table " + table);
        }
        QSqlDatabase::removeDatabase(conn + "x");
        QSqlDatabase::removeDatabase(conn);
    }
}

// A PostgreSQL value larger than the memory the program may take (ulimit -v)
// stops the run with a line that names its row; the files of the rows before
// it are whole and stay.
TEST(ExportQueryFailure, ARowOverTheMemoryLimitStopsTheRunNamingItAndKeepsTheFilesBefore)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own reservations do not fit under a memory limit";
#else
    const QString dir = testenv::makeTempDir("qnomem");
    const QString table = testenv::uniqueName("qvnomem");
    testenv::ScopedDatabase check("QPSQL", testenv::postgres());
    ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
    // 150 MB made by the server: libpq holds a row whole, twice.
    ASSERT_TRUE(Exec(check.db, "create table " + table + " (name varchar(40), content bytea)"));
    ASSERT_TRUE(Exec(check.db,
                     "insert into " + table
                         + " values ('a', '\\x01'), ('b', convert_to(repeat('b', 157286400), 'UTF8')), "
                           "('c', '\\x03')"));
    const struct {
        const char *where;
        int serial;
        QMap<QString, QByteArray> kept;
    } cases[] = {
        {"", 2, {{"a.bin", "\x01"}}},
        {"where name <> 'a' ", 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        const QString out = dir + "/" + testenv::uniqueName("out");
        QDir().mkpath(out);
        const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
        writeIni(task,
                 {"[Export]", "FromType=1",
                  "Query=select name, content from " + table + " " + c.where + "order by name", "LobField=content",
                  "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
        const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
        RunOptions o;
        o.launcher = {"sh", "-c", "ulimit -v 400000 && exec \"$@\"", "sh"};
        const RunResult r = runTask(pgLogon(), task, log, o);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_FALSE(r.crashed) << shown;
        EXPECT_EQ(r.exitCode, 1) << shown;
        const QString named =
            QString("Serial: %1 does not fit in the memory the program can take (out of memory").arg(c.serial);
        EXPECT_EQ(lines.filter(named).size(), 1) << shown;
        if (c.serial > 1) {
            EXPECT_EQ(lines.filter(QString("The run stopped: Serial: %1 does not fit").arg(c.serial)).size(), 1)
                << shown;
        }
        EXPECT_EQ(fileTree(out), c.kept);
    }
    Exec(check.db, "drop table " + table);
#endif
}
