// Scripts (sql=) run side by side through the program and through the
// database's own shell (sqlite3 -bail, psql with ON_ERROR_STOP, the mariadb
// client), each on a fresh database: the resulting tables, views and
// triggers and whether the run failed must be the same. The corpus holds
// hand-written cases, the dump tools' own dumps and generated scripts.
#include "blackbox/Backends.h"
#include "support/QtPrinters.h"

#include <QProcess>
#include <QSqlRecord>
#include <algorithm>
#include <iostream>

#include "support/Property.h"

using namespace blackbox;
using namespace cmdline;

namespace {

enum class Db { SQLite, PostgreSQL, MariaDB };

const char *label(Db db)
{
    return db == Db::SQLite ? "SQLite" : db == Db::PostgreSQL ? "PostgreSQL" : "MariaDB";
}

// A fresh database of its own: an SQLite file, or a database on the server.
struct FreshDb {
    // Which database this side runs on; it picks the connection driver, the shell program and the
    // object-listing query in every member below.
    Db kind;
    QString name; // file or database name

    // SQLite gets an empty file with a unique name in the test folder. A server gets a database
    // whose name is lowercased before the create statement, so the unquoted name in that statement
    // and the name handed to clients and dump tools stay the same.
    FreshDb(Db k, const QString &dir) : kind(k)
    {
        if (kind == Db::SQLite) {
            name = dir + "/" + testenv::uniqueName("d") + ".db";
            writeFile(name, {});
            return;
        }
        name = testenv::uniqueName("qvsh").toLower();
        admin("create database " + name);
    }
    // Only server databases are dropped; an SQLite file stays in the test folder.
    ~FreshDb()
    {
        if (kind != Db::SQLite)
            admin((kind == Db::PostgreSQL ? "drop database if exists " : "drop database if exists ") + name);
    }
    // Copying is refused because each copy's destructor would drop the same server database,
    // leaving the other copy pointing at nothing.
    FreshDb(const FreshDb &) = delete;
    FreshDb &operator=(const FreshDb &) = delete;

    // The server's settings with only the database swapped for this fresh one; the shell, the
    // snapshot and the dump tools connect through it.
    testenv::Server server() const
    {
        testenv::Server s = kind == Db::PostgreSQL ? testenv::postgres() : testenv::mariadb();
        s.database = name;
        return s;
    }
    // Connects with the server's own settings rather than the fresh database, so it can create and
    // drop that database. A failed open ends only this call, through the assertion's return, not
    // the test.
    void admin(const QString &sql) const
    {
        testenv::ScopedDatabase c(kind == Db::PostgreSQL ? "QPSQL" : "QMYSQL",
                                  kind == Db::PostgreSQL ? testenv::postgres() : testenv::mariadb());
        ASSERT_TRUE(c.db.open()) << c.db.lastError().text().toStdString();
        QSqlQuery q(c.db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // Takes the server's logon list and rewrites the one database entry to point at the fresh
    // database. For example "postgres_database=x" becomes "postgres_database=qvsh…", keeping the
    // key before '='.
    QStringList logon() const
    {
        if (kind == Db::SQLite)
            return {"source_db_type=SQLite", "sqlite_database=" + name};
        QStringList l = kind == Db::PostgreSQL ? testenv::pgLogon()
                                               : testenv::myLogon(testenv::mariadb().user, testenv::mariadb().password);
        for (QString &p : l)
            if (p.startsWith("postgres_database=") || p.startsWith("mysql_database="))
                p = p.section('=', 0, 0) + "=" + name;
        return l;
    }

    // Exit code of the shell running the script file.
    int runShell(const QString &file) const
    {
        // The exit code is -1 when the shell times out or does not end normally, so a hang or
        // crash still counts as a failure in the exit comparison.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const testenv::Server s = server();
        if (kind == Db::SQLite) {
            // With -bail, sqlite3 stops at the first failing statement and exits nonzero. The
            // script comes in on standard input, as a user would pipe it.
            p.setProgram("sqlite3");
            p.setArguments({"-bail", name});
            p.setStandardInputFile(file);
        } else if (kind == Db::PostgreSQL) {
            // The password goes in through the environment so psql never stops to prompt for it.
            env.insert("PGPASSWORD", s.password);
            p.setProgram("psql");
            // -X skips any startup file that could change behaviour. ON_ERROR_STOP=1 makes psql
            // stop and exit nonzero at the first error instead of carrying on. -f reads the script
            // as a file.
            p.setArguments({"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", QString::number(s.port), "-U",
                            s.user, "-d", name, "-f", file});
        } else {
            // The client reads the script from standard input without --force, so it stops at the
            // first error.
            p.setProgram("mariadb");
            // The client's character set as in a UTF-8 terminal (the program's connection is utf8mb4).
            p.setArguments({"-h", s.host, "-P", QString::number(s.port), "-u" + s.user, "-p" + s.password,
                            "--default-character-set=utf8mb4", name});
            p.setStandardInputFile(file);
        }
        p.setProcessEnvironment(env);
        p.start();
        // Waits at most 120 s. On timeout the process is killed and reaped before -1 is returned.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Every table's rows (sorted), and the names of views and triggers.
    QStringList snapshot() const
    {
        // The SQLite side opens its file by path; server sides open the fresh database through the
        // matching Qt driver.
        std::unique_ptr<testenv::ScopedDatabase> c = kind == Db::SQLite
            ? std::make_unique<testenv::ScopedDatabase>(name)
            : std::make_unique<testenv::ScopedDatabase>(kind == Db::PostgreSQL ? "QPSQL" : "QMYSQL", server());
        // An open failure becomes a one-line list instead of an abort, so the difference still
        // shows in the comparison.
        if (!c->db.open())
            return {"cannot open: " + c->db.lastError().text()};
        QStringList out;
        QStringList tables;
        {
            QSqlQuery q(c->db);
            // Each query yields (kind, name) pairs. SQLite lists everything in sqlite_master
            // except internal sqlite_ objects, so indexes count too. PostgreSQL lists tables,
            // views, triggers, rules and functions of the public schema. Its triggers are made
            // distinct because the catalog view has one row per triggering event. MariaDB lists
            // tables, views, triggers and routines of the current database.
            const QString objects = kind == Db::SQLite
                ? "select type, name from sqlite_master where name not like 'sqlite_%'"
                : kind == Db::PostgreSQL
                ? "select case when table_type = 'VIEW' then 'view' else 'table' end, table_name from "
                  "information_schema.tables where table_schema = 'public' union all select distinct 'trigger', "
                  "trigger_name from information_schema.triggers where trigger_schema = 'public' union all select "
                  "'rule', rulename from pg_rules where schemaname = 'public' union all select 'function', proname "
                  "from pg_proc where pronamespace = 'public'::regnamespace"
                : "select case when table_type = 'VIEW' then 'view' else 'table' end, table_name from "
                  "information_schema.tables where table_schema = database() union all select 'trigger', "
                  "trigger_name from information_schema.triggers where trigger_schema = database() union all "
                  "select 'routine', routine_name from information_schema.routines where routine_schema = database()";
            EXPECT_TRUE(q.exec(objects)) << q.lastError().text().toStdString();
            while (q.next()) {
                out << q.value(0).toString() + " " + q.value(1).toString();
                // Only real tables get their rows read; views and the rest are compared by name
                // alone.
                if (q.value(0).toString() == u"table")
                    tables << q.value(1).toString();
            }
        }
        for (const QString &t : std::as_const(tables)) {
            // Names are quoted in each dialect's way so that odd names such as "odd name" can
            // still be selected.
            const QString quoted = kind == Db::MariaDB ? "`" + t + "`" : "\"" + t + "\"";
            QSqlQuery q(c->db);
            // A failing select is recorded as a line with its error and the loop moves on to the
            // next table.
            if (!q.exec("select * from " + quoted)) {
                out << t + ": " + q.lastError().text();
                continue;
            }
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    // NULL gets its own marker, byte arrays are shown as hex and the rest as text.
                    // For example a blob holding 0x00 0xff shows as "00ff", never as raw bytes.
                    values << (v.isNull() ? QStringLiteral("NULL")
                                   : v.metaType().id() == QMetaType::QByteArray
                                   ? QString::fromLatin1(v.toByteArray().toHex())
                                   : v.toString());
                }
                rows << values.join(u'|');
            }
            // Sorting rows makes insertion order irrelevant. For example rows (2,'b') and (1,'a')
            // both give "t: 1|a\n2|b".
            std::sort(rows.begin(), rows.end());
            out << t + ": " + rows.join(u'\n');
        }
        // Sorting the whole list makes the order of objects and tables irrelevant as well.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// One differential case: a label for messages, the database kind and the script bytes, which are
// run unchanged by both sides.
struct ShellCase {
    const char *what;
    Db db;
    QByteArray script;
};

struct Side {
    int exitCode;
    QStringList tables;
};

// Each test gets a fresh fixture, so each test writes into its own temporary folder.
struct Differential : ::testing::Test {
    QString dir = testenv::makeTempDir("shell");

    // Each script gets a unique name, so scripts of one test never overwrite each other.
    QString scriptFile(const QByteArray &script)
    {
        const QString file = dir + "/" + testenv::uniqueName("s") + ".sql";
        writeFile(file, script);
        return file;
    }

    // The server database's dump by its own dump tool with the options; empty (and a failure) when it fails.
    QByteArray dumpOf(const FreshDb &source, const QStringList &options)
    {
        const testenv::Server s = source.server();
        QProcess dump;
        // pg_dump leaves out ownership so the dump restores under any user. The extra options come
        // before the database name, as the tool expects.
        if (source.kind == Db::PostgreSQL) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PGPASSWORD", s.password);
            dump.setProcessEnvironment(env);
            dump.start("pg_dump",
                       QStringList{"-h", s.host, "-p", QString::number(s.port), "-U", s.user, "--no-owner"} + options
                           + QStringList{source.name});
        } else {
            dump.start("mariadb-dump",
                       QStringList{"-h", s.host, "-P", QString::number(s.port), "-u" + s.user, "-p" + s.password}
                           + options + QStringList{source.name});
        }
        // Success needs both an end within 60 s and exit code 0. Otherwise the test is marked
        // failed, tool errors are printed and an empty script is returned.
        const bool done = dump.waitForFinished(60000) && dump.exitCode() == 0;
        EXPECT_TRUE(done) << dump.readAllStandardError().toStdString();
        return done ? dump.readAllStandardOutput() : QByteArray();
    }

    // The script through the program, then through the shell: what differs
    // (the exit, the tables), empty when nothing does.
    QString sidesDiffer(Db db, const QByteArray &script, int *shellExitOut = nullptr)
    {
        const QString file = scriptFile(script);
        // Two separate fresh databases of the same kind are made, so neither side sees what the
        // other did.
        FreshDb ours(db, dir), theirs(db, dir);
        const QString log = dir + "/run.log";
        // The old log is removed so the trace holds only this run's lines.
        QFile::remove(log);
        const RunResult r = runSqlFile(ours.logon(), file, log);
        const int shellExit = theirs.runShell(file);
        if (shellExitOut)
            *shellExitOut = shellExit;
        const QString trace = logLines(log).join('\n');
        // On a crash nothing is compared, since the program's database may be half written.
        if (r.crashed)
            return "the program crashed\n" + trace;
        QString differs;
        // Only whether each side failed is compared, not the exit values. For example program exit
        // 1 against psql exit 3 counts as agreement.
        if ((r.exitCode != 0) != (shellExit != 0))
            differs += QStringLiteral("program exit %1, shell exit %2\n").arg(r.exitCode).arg(shellExit);
        const QStringList mine = ours.snapshot(), shells = theirs.snapshot();
        if (mine != shells)
            differs += "program's tables:\n" + mine.join('\n') + "\nshell's tables:\n" + shells.join('\n') + "\n";
        // The program's log is added only when something differs, so a passing case returns an
        // empty string.
        return differs.isEmpty() ? differs : differs + trace;
    }

    // A negative wantShellExit skips the check on the shell alone. Otherwise the shell must
    // succeed or fail as expected, which confirms the script really is valid or invalid before the
    // two sides are compared.
    void compare(const ShellCase &c, int wantShellExit = -1)
    {
        const QString what = QStringLiteral("%1, %2").arg(QLatin1String(label(c.db)), QLatin1String(c.what));
        int shellExit = 0;
        const QString differs = sidesDiffer(c.db, c.script, &shellExit);
        if (wantShellExit >= 0) {
            EXPECT_EQ(shellExit != 0, wantShellExit != 0) << what.toStdString();
        }
        EXPECT_TRUE(differs.isEmpty()) << what.toStdString() << "\n" << differs.toStdString();
    }
};

} // namespace

// The faults the shells do not have, one script each; the shell's own exit
// says whether the script is valid.
TEST_F(Differential, ScriptsRunAsTheShellRunsThem)
{
    // shellExit is 0 where the shell is expected to run the script through and 1 where it is
    // expected to stop. Only zero versus nonzero matters in compare.
    const struct {
        ShellCase c;
        int shellExit;
    } cases[] = {
        // SQLite
        {{"trigger body using columns named end and begin", Db::SQLite,
          "create table t (id integer, \"end\" int, \"begin\" int);\n"
          "create trigger tr after insert on t begin update t set end = new.id where id = new.id;\n"
          " update t set begin = 1 where id = new.id; end;\n"
          "insert into t (id) values (1);\ninsert into t (id) values (2);\n"},
         0},
        {{"stops at the first failure", Db::SQLite,
          "create table t (a int unique);\ninsert into t values (1);\n"
          "insert into t values (1);\ninsert into t values (2);\n"},
         1},
        // PostgreSQL
        {{"comment ended by CR only", Db::PostgreSQL,
          "create table c (x int);\r-- a note\rinsert into c values (1);\rinsert into c values (2);\r"},
         0},
        {{"COPY FROM STDIN data lines", Db::PostgreSQL,
          "create table log (id int, x text);\ncopy log (id, x) from stdin;\n1\tone; two\n2\t\\N\n3\tit's\n\\.\n"
          "insert into log values (4, 'after');\n"},
         0},
        {{"COPY FROM STDIN with bad data stops", Db::PostgreSQL,
          "create table log (id int);\ncopy log from stdin;\n1\nnot a number\n\\.\ninsert into log values (9);\n"},
         1},
        {{"COPY TO STDOUT", Db::PostgreSQL,
          "create table t (id int);\ninsert into t values (1), (2);\ncopy t to stdout;\n"
          "copy (select * from t) to stdout with csv;\ninsert into t values (3);\n"},
         0},
        {{"nested comment and a dollar tag of a non-ASCII letter", Db::PostgreSQL,
          "create table t (s text);\ninsert into t values ('a') /* /* */ ; insert into t values ('hidden'); */;\n"
          "insert into t values ($€$x;y$€$);\n"},
         0},
        {{"BEGIN ATOMIC head over 400 characters with a ';' in a default", Db::PostgreSQL,
          "create table t (s text);\ncreate function f(a text default ';', b text default '" + QByteArray(420, 'x')
              + "') returns int language sql\nbegin atomic\n insert into t values (a);\n select 1;\nend;\n"
                "select f();\n"},
         0},
        {{"rule with several actions in parentheses", Db::PostgreSQL,
          "create table t (x int);\ncreate table a (x int);\ncreate table b (x int);\n"
          "create rule r as on insert to t do also (insert into a values (new.x); insert into b values (new.x));\n"
          "insert into t values (5);\n"},
         0},
        {{"standard_conforming_strings off", Db::PostgreSQL,
          "create table t (s text);\nset standard_conforming_strings = off;\nset escape_string_warning = off;\n"
          "insert into t values ('a\\'b;c');\nset standard_conforming_strings = on;\n"
          "insert into t values ('d\\');\n"},
         0},
        {{"separator line with a comment after it", Db::SQLite,
          "create table t (x);\ninsert into t values (1)\ngo -- comment\ninsert into t values (2)\n/ /* c */\n"},
         0},
        {{"separator line after a line that ends in a comment", Db::SQLite,
          "create table t (x);\ninsert into t values (1) -- note\ngo\ninsert into t values (2);\n"},
         1},
        {{"CR LF script with a literal over two lines", Db::SQLite,
          "create table t (s text);\r\ninsert into t values ('a\r\nb');\r\ninsert into t values ('c\rd\r\r\n');\r\n"},
         0},
        {{"COPY data with CR LF and an LF-only end line", Db::PostgreSQL,
          "create table c (id int, x text);\ncopy c from stdin;\r\n1\ta\r\n2\tb\r\n\\.\ninsert into c values (3, "
          "'z');\n"},
         1},
        {{"COPY data and end line with CR LF", Db::PostgreSQL,
          "create table c (id int, x text);\r\ncopy c from stdin;\r\n1\ta\r\n2\tb\r\n\\.\r\ninsert into c values (3, "
          "'z');\r\n"},
         0},
        {{"CR LF script with a literal over two lines", Db::PostgreSQL,
          "create table t (s text);\r\ninsert into t values ('a\r\nb');\r\n"},
         0},
        // MariaDB
        {{"CR LF script with a literal over two lines", Db::MariaDB,
          "create table t (s text);\r\ninsert into t values ('a\r\nb');\r\ninsert into t values ('c\rd\r\r\n');\r\n"},
         0},
        {{"a delimiter is matched exactly, case included", Db::MariaDB,
          "create table t (id int);\nDELIMITER ab\ninsert into t values (1) AB\ninsert into t values (2) ab\n"},
         1},
        {{"the DELIMITER word is case-blind", Db::MariaDB,
          "create table t (id int);\nDelimiter //\ninsert into t values (1)//\ndelimiter ;\ninsert into t values "
          "(2);\n"},
         0},
        {{"a tab after the delimiter is part of it", Db::MariaDB,
          "create table t (id int);\nDELIMITER //\t\ninsert into t values (1)//\ninsert into t values (2)//\t\n"},
         1},
        {{"a stray CR after the delimiter is part of it", Db::MariaDB,
          "create table t (id int);\nDELIMITER //\r\r\ninsert into t values (1)//\ninsert into t values (2)//\r\r\n"},
         1},
        {{"CR LF DELIMITER lines", Db::MariaDB,
          "create table t (id int);\r\nDELIMITER //\r\ninsert into t values (1)//\r\nDELIMITER ;\r\n"
          "insert into t values (2);\r\n"},
         0},
        {{"executable comments are code", Db::MariaDB,
          "/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\ncreate table t (id int auto_increment primary key);\n"
          "insert into t values (0);\n/*!50001 create view v as select id from t */;\n"},
         0},
        {{"procedure that selects, then fails", Db::MariaDB,
          "create table t (id int primary key);\n"
          "DELIMITER //\ncreate procedure p() begin select 1; insert into t values (1); insert into t values (1); "
          "end//\nDELIMITER ;\n"
          "call p();\ninsert into t values (2);\n"},
         1},
        {{"error in a later statement of one text", Db::MariaDB,
          "create table t (id int primary key);\nDELIMITER $$\ninsert into t values (1); insert into t values (1); "
          "insert into t values (2)$$\nDELIMITER ;\ninsert into t values (3);\n"},
         1},
        {{"DELIMITER with a comment after it, and a tab", Db::MariaDB,
          "create table t (id int);\nDELIMITER //\ncreate trigger tr before insert on t for each row begin set "
          "new.id = new.id * 10; end//\nDELIMITER ;  -- back to normal\ninsert into t values (1);\n"
          "delimiter\t$$\ninsert into t values (2)$$\ndelimiter ;\ninsert into t values (3);\n"},
         0},
        {{"NO_BACKSLASH_ESCAPES set by the script", Db::MariaDB,
          "create table t (s varchar(20));\nset sql_mode = 'NO_BACKSLASH_ESCAPES';\n"
          "insert into t values ('C:\\'); insert into t values ('D');\nset sql_mode = '';\n"
          "insert into t values ('it\\'s');\nDELIMITER $$\ninsert into t values ('E')$$\nDELIMITER ;\n"
          "insert into t values ('F');\n"},
         0},
        {{"NO_BACKSLASH_ESCAPES, then a failing statement", Db::MariaDB,
          "create table t (s varchar(20));\nset sql_mode = 'NO_BACKSLASH_ESCAPES';\ninsert into t values ('C:\\');\n"
          "insert into t values (no_such_function());\ninsert into t values ('after');\n"},
         1},
    };
    // Every case runs against fresh databases of its own kind.
    for (const auto &c : cases)
        compare(c.c, c.shellExit);
}

// Dumps the shells' own dump tools write, restored through both.
TEST_F(Differential, DumpsRestoreAsTheirShellRestoresThem)
{
    // SQLite: sqlite3 .dump of a database with a view, a trigger, an index and awkward text.
    {
        // The source is built by sqlite3 itself, then dumped, so the dump is exactly what the tool
        // writes for quoted names, blobs, embedded CRs and a trigger.
        FreshDb source(Db::SQLite, dir);
        const QString setup = scriptFile(
            "create table \"odd name\" (id integer primary key, s text, b blob);\n"
            "insert into \"odd name\" values (1, 'semi;colon', x'00ff'), (2, 'it''s\n-- not a comment', null),"
            " (3, 'cr' || char(13) || 'lf', x'');\n"
            "create view v as select id from \"odd name\";\ncreate index ix on \"odd name\"(s);\n"
            "create table log (n int, \"end\" int);\n"
            "create trigger tr after insert on \"odd name\" begin insert into log values (new.id, 1); end;\n");
        // If the setup script fails in the shell, there would be no real dump to compare, so the
        // test stops here.
        ASSERT_EQ(source.runShell(setup), 0);
        QProcess dump;
        dump.start("sqlite3", {source.name, ".dump"});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0);
        compare({"sqlite3 .dump", Db::SQLite, dump.readAllStandardOutput()}, 0);
    }
    // pg_dump runs twice: by default it writes table data as COPY FROM STDIN blocks, and with
    // --inserts it writes it as INSERT statements.
    for (const QStringList &options : {QStringList{}, QStringList{"--inserts"}}) {
        FreshDb source(Db::PostgreSQL, dir);
        const QString setup =
            scriptFile("create table t (id int primary key, s text, b bytea);\n"
                       "insert into t values (1, E'back\\\\slash; ''q''\\n-- x', '\\x00ff'), (2, null, null);\n"
                       "create table log (n int);\n"
                       "create function f() returns trigger language plpgsql as $$ begin insert into log values "
                       "(new.id); return new; end; $$;\n"
                       "create trigger tr after insert on t for each row execute function f();\n"
                       "create view v as select id from t;\n");
        ASSERT_EQ(source.runShell(setup), 0);
        compare({options.isEmpty() ? "pg_dump (COPY)" : "pg_dump --inserts", Db::PostgreSQL, dumpOf(source, options)},
                0);
    }
    {
        FreshDb source(Db::MariaDB, dir);
        const QString setup =
            scriptFile("set sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
                       "create table t (id int auto_increment primary key, s varchar(40), ts timestamp null);\n"
                       "insert into t values (0, 'zero', '2020-01-01 00:00:00'), (1, 'o''ne\\\\;', "
                       "'2021-06-01 12:00:00');\n"
                       "create view v as select id from t;\n"
                       "create table log (n int);\n"
                       "create trigger tr after insert on t for each row insert into log values (new.id);\n");
        ASSERT_EQ(source.runShell(setup), 0);
        // --routines asks mariadb-dump to include stored routines along with tables, views and
        // triggers.
        compare({"mariadb-dump", Db::MariaDB, dumpOf(source, {"--routines"})}, 0);
    }
}

// Dumps of tables holding every byte value, as the dump tools write them by
// default: mariadb-dump writes a blob's bytes into its literals as they are,
// pg_dump -E LATIN1 writes Latin-1 text. Both clients restore them.
TEST_F(Differential, DumpsWithEveryByteValueRestoreAsTheirShellRestoresThem)
{
    {
        FreshDb source(Db::MariaDB, dir);
        // The hex text of every byte value from 00 to ff in order, 512 characters, e.g.
        // "000102…ff".
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            every += QByteArray::number(b, 16).rightJustified(2, '0');
        // The blob gets all 256 bytes. The latin1 text column gets every.mid(2), which drops "00"
        // so it starts at byte 01. Row 2 holds the single byte ff.
        const QString setup =
            scriptFile("create table bin (id int primary key, b blob, s varchar(300) character set latin1);\n"
                       "insert into bin values (1, unhex('"
                       + every + "'), convert(unhex('" + every.mid(2) + "') using latin1)), (2, unhex('ff'), 'x');\n");
        ASSERT_EQ(source.runShell(setup), 0);
        compare({"mariadb-dump of every byte value", Db::MariaDB, dumpOf(source, {})}, 0);
    }
    // The option list's length tells the two runs apart: two entries for plain -E LATIN1, three
    // once --inserts is added.
    for (const QStringList &options : {QStringList{"-E", "LATIN1"}, QStringList{"-E", "LATIN1", "--inserts"}}) {
        FreshDb source(Db::PostgreSQL, dir);
        const QString setup = scriptFile(
            "create table bin (id int primary key, s text, b bytea);\n"
            "insert into bin select 1, string_agg(chr(i), '' order by i), null from generate_series(1, 255) i;\n"
            "insert into bin select 2, null, decode(string_agg(lpad(to_hex(i), 2, '0'), '' order by i), 'hex') "
            "from generate_series(0, 255) i;\n");
        ASSERT_EQ(source.runShell(setup), 0);
        compare({options.size() == 2 ? "pg_dump -E LATIN1" : "pg_dump -E LATIN1 --inserts", Db::PostgreSQL,
                 dumpOf(source, options)},
                0);
    }
}

namespace {

// Generated scripts: inserts whose text is built from the pieces where
// readings differ (quotes and their escapes, comments, dollar quotes, line
// ends of every kind inside and between tokens, delimiters and separator
// lines, COPY blocks), now and then a statement the database refuses.
rc::Gen<std::string> weighted(const std::vector<std::pair<int, std::string>> &choices)
{
    // Each value is repeated as many times as its weight, then one entry is drawn evenly. For
    // example weights 6 and 1 give seven entries, and the first value comes up 6 times in 7.
    std::vector<std::string> drawn;
    for (const auto &[weight, value] : choices)
        drawn.insert(drawn.end(), size_t(weight), value);
    return rc::gen::elementOf(drawn);
}

rc::Gen<std::string> lineEnd()
{
    // Of every 9 draws, about 4 are LF, 3 are CR LF, 1 is a lone CR and 1 is CR CR LF.
    return rc::gen::weightedElement<std::string>({{4, "\n"}, {3, "\r\n"}, {1, "\r"}, {1, "\r\r\n"}});
}

rc::Gen<std::string> literalPiece(Db db)
{
    std::vector<std::pair<int, std::string>> pieces = {{4, "abc"}, {2, ";"},  {2, "''"},  {1, "--"},        {1, "/*"},
                                                       {1, "*/"},  {1, "$$"}, {1, "\t"},  {1, "\xC3\xA9"},  {1, "\""},
                                                       {1, "#"},   {1, "go"}, {1, "\\."}, {1, "DELIMITER"}, {1, "//"}};
    // In MariaDB's default mode a backslash escapes the next character, so only a doubled one is
    // generated there. A single backslash would swallow the closing quote.
    if (db == Db::MariaDB)
        pieces.push_back({2, "\\\\"});
    else
        pieces.push_back({1, "\\"});
    // Half the pieces are text pieces and half are line ends, so literals often span lines.
    return rc::gen::oneOf(weighted(pieces), lineEnd());
}

rc::Gen<std::string> literal(Db db)
{
    // The list of pieces may be empty, which gives the empty literal ''.
    return rc::gen::map(rc::gen::container<std::vector<std::string>>(literalPiece(db)),
                        [](const std::vector<std::string> &pieces) {
                            std::string out = "'";
                            for (const std::string &p : pieces)
                                out += p;
                            return out + "'";
                        });
}

// Blanks and comments between tokens.
rc::Gen<std::string> gap(Db db)
{
    std::vector<std::pair<int, std::string>> gaps = {
        {6, " "}, {1, "\t"}, {1, " /* a; b */ "}, {1, " -- c; 'x\n"}, {1, " -- d\r\n"}};
    // Nested block comments are generated only for PostgreSQL, whose comments nest; '#' comments
    // only for MariaDB, which reads '#' as a comment start.
    if (db == Db::PostgreSQL)
        gaps.push_back({1, " /* a /* nested; */ b */ "});
    if (db == Db::MariaDB)
        gaps.push_back({1, " # e; 'y\n"});
    return rc::gen::oneOf(weighted(gaps), lineEnd());
}

std::string textValue(Db db)
{
    // inRange excludes its upper bound, so kind runs from 0 to 3 for PostgreSQL and from 0 to 2
    // otherwise. A dollar quote is therefore drawn only for PostgreSQL.
    const int kind = *rc::gen::inRange(0, db == Db::PostgreSQL ? 4 : 3);
    if (kind == 3) { // a dollar quote
        const std::string tag = *rc::gen::element<std::string>("$$", "$q$", "$a_1$");
        std::string body;
        for (const std::string &p : *rc::gen::container<std::vector<std::string>>(literalPiece(db)))
            body += p == "$$" || p == "\\" ? std::string("x") : p;
        return tag + body + tag;
    }
    if (kind == 2) // two literals joined
        return db == Db::MariaDB ? "concat(" + *literal(db) + "," + *gap(db) + *literal(db) + ")"
                                 : *literal(db) + *gap(db) + "||" + *gap(db) + *literal(db);
    return *literal(db);
}

// One statement with its terminator; delimiter is the MariaDB client's current one.
std::string statement(Db db, int id, std::string &delimiter)
{
    // The line end is drawn once and reused for the statement's terminator and for any DELIMITER
    // or separator line.
    const std::string eol = *lineEnd();
    // Kinds 0 to 9: 0 changes the MariaDB delimiter, 1 writes a PostgreSQL COPY block, 2 inserts a
    // column that does not exist and is refused, 3 ends an SQLite statement with a separator line,
    // and the rest are plain inserts.
    const int kind = *rc::gen::inRange(0, 10);
    std::string head;
    if (db == Db::MariaDB && kind == 0) {
        delimiter = *rc::gen::element<std::string>(";", "//", "$$", ";;");
        // On a line of its own: the client takes DELIMITER only at a line's start.
        head = "\nDELIMITER " + delimiter + eol;
    }
    if (db == Db::PostgreSQL && kind == 1) {
        // COPY: data lines with their own line ends, the end line with its own.
        std::string block = "copy t (id, s) from stdin;" + eol;
        const std::string dataEol = *lineEnd();
        // n runs from 1 to 3, so a block holds one to three data lines.
        for (int k = 0, n = *rc::gen::inRange(1, 4); k < n; ++k)
            block += std::to_string(id) + "\t"
                + *rc::gen::element<std::string>("a", "b;c", "it's", "\\\\", "\\N", "x y")
                + (*rc::gen::inRange(0, 6) == 0 ? *lineEnd() : dataEol);
        // The end line "\." may end with a line end other than the data's. The hand-written cases
        // show psql can reject such a block.
        return block + "\\." + *rc::gen::element<std::string>("\n", "\r\n", dataEol);
    }
    std::string text = "insert" + *gap(db) + "into t values" + *gap(db) + "(" + std::to_string(id) + "," + *gap(db);
    text += kind == 2 ? std::string("no_such_column") : textValue(db);
    text += *gap(db) + ")";
    if (db == Db::SQLite && kind == 3)
        return head + text + eol + *rc::gen::element<std::string>("go", "GO -- end", "/", " go /* x */") + eol;
    // For SQLite and PostgreSQL the delimiter stays ";". For MariaDB it is whatever the last
    // DELIMITER line set, and blanks or a comment may follow it.
    return head + text + delimiter + *rc::gen::element<std::string>("", " ", "\t", " -- after") + eol;
}

} // namespace

// Generated scripts through the program and through the database's shell,
// each on a fresh database: the same success and the same rows. A failure
// prints its seed; QV_PROP_SEED=<seed> QV_PROP_SECONDS=600 runs it longer.
TEST_F(Differential, GeneratedScriptsRunAsTheShellRunsThem)
{
    const testenv::PropertyRun run = testenv::runProperty(
        "Differential.GeneratedScriptsRunAsTheShellRunsThem", 10,
        [this] {
            // Each generated case picks its database anew.
            const Db db = *rc::gen::element(Db::SQLite, Db::PostgreSQL, Db::MariaDB);
            // Every statement and COPY block writes into this one table t with columns id and s.
            std::string script = "create table t (id int, s text);\n";
            // Passed by reference, so a DELIMITER drawn in one statement applies to every
            // statement after it.
            std::string delimiter = ";";
            // Ids run from 1 to n, with n from 1 to 6.
            for (int id = 1, n = *rc::gen::inRange(1, 7); id <= n; ++id)
                script += statement(db, id, delimiter);
            const QString differs = sidesDiffer(db, QByteArray::fromStdString(script));
            // The script and the difference are logged only on failure, so the report shows the
            // exact input that split the two sides.
            if (!differs.isEmpty())
                RC_LOG() << label(db) << " script:\n" << script << "\n" << differs.toStdString();
            RC_ASSERT(differs.isEmpty());
        },
        4, 30);
    // The report is printed on success too, and on failure it becomes the failure message.
    if (run.ok)
        std::cout << run.report << std::endl;
    else
        FAIL() << run.report;
}
