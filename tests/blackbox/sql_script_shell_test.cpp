// Scripts (sql=) run side by side through the program and through the
// database's own shell (sqlite3 -bail, psql with ON_ERROR_STOP, the mariadb
// client), each on a fresh database: the resulting tables, views and
// triggers and whether the run failed must be the same.
#include "blackbox/Backends.h"
#include "support/QtPrinters.h"

#include <QProcess>
#include <QSqlRecord>
#include <algorithm>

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
    Db kind;
    QString name; // file or database name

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
    ~FreshDb()
    {
        if (kind != Db::SQLite)
            admin((kind == Db::PostgreSQL ? "drop database if exists " : "drop database if exists ") + name);
    }
    FreshDb(const FreshDb &) = delete;
    FreshDb &operator=(const FreshDb &) = delete;

    testenv::Server server() const
    {
        testenv::Server s = kind == Db::PostgreSQL ? testenv::postgres() : testenv::mariadb();
        s.database = name;
        return s;
    }
    void admin(const QString &sql) const
    {
        testenv::ScopedDatabase c(kind == Db::PostgreSQL ? "QPSQL" : "QMYSQL",
                                  kind == Db::PostgreSQL ? testenv::postgres() : testenv::mariadb());
        ASSERT_TRUE(c.db.open()) << c.db.lastError().text().toStdString();
        QSqlQuery q(c.db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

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
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const testenv::Server s = server();
        if (kind == Db::SQLite) {
            p.setProgram("sqlite3");
            p.setArguments({"-bail", name});
            p.setStandardInputFile(file);
        } else if (kind == Db::PostgreSQL) {
            env.insert("PGPASSWORD", s.password);
            p.setProgram("psql");
            p.setArguments({"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", s.host, "-p", QString::number(s.port), "-U",
                            s.user, "-d", name, "-f", file});
        } else {
            p.setProgram("mariadb");
            p.setArguments({"-h", s.host, "-P", QString::number(s.port), "-u" + s.user, "-p" + s.password, name});
            p.setStandardInputFile(file);
        }
        p.setProcessEnvironment(env);
        p.start();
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
        std::unique_ptr<testenv::ScopedDatabase> c = kind == Db::SQLite
            ? std::make_unique<testenv::ScopedDatabase>(name)
            : std::make_unique<testenv::ScopedDatabase>(kind == Db::PostgreSQL ? "QPSQL" : "QMYSQL", server());
        if (!c->db.open())
            return {"cannot open: " + c->db.lastError().text()};
        QStringList out;
        QStringList tables;
        {
            QSqlQuery q(c->db);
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
                if (q.value(0).toString() == u"table")
                    tables << q.value(1).toString();
            }
        }
        for (const QString &t : std::as_const(tables)) {
            const QString quoted = kind == Db::MariaDB ? "`" + t + "`" : "\"" + t + "\"";
            QSqlQuery q(c->db);
            if (!q.exec("select * from " + quoted)) {
                out << t + ": " + q.lastError().text();
                continue;
            }
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    values << (v.isNull() ? QStringLiteral("NULL")
                                   : v.metaType().id() == QMetaType::QByteArray
                                   ? QString::fromLatin1(v.toByteArray().toHex())
                                   : v.toString());
                }
                rows << values.join(u'|');
            }
            std::sort(rows.begin(), rows.end());
            out << t + ": " + rows.join(u'\n');
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct ShellCase {
    const char *what;
    Db db;
    QByteArray script;
};

struct Side {
    int exitCode;
    QStringList tables;
};

struct Differential : ::testing::Test {
    QString dir = testenv::makeTempDir("shell");

    QString scriptFile(const QByteArray &script)
    {
        const QString file = dir + "/" + testenv::uniqueName("s") + ".sql";
        writeFile(file, script);
        return file;
    }

    // The script through the program, then through the shell; both sides' results.
    void compare(const ShellCase &c, int wantShellExit = -1)
    {
        const QString file = scriptFile(c.script);
        const QString what = QStringLiteral("%1, %2").arg(QLatin1String(label(c.db)), QLatin1String(c.what));
        FreshDb ours(c.db, dir), theirs(c.db, dir);
        const QString log = dir + "/run.log";
        QFile::remove(log);
        const RunResult r = runSqlFile(ours.logon(), file, log);
        const int shellExit = theirs.runShell(file);
        const QString trace = what + "\n" + logLines(log).join('\n');
        ASSERT_FALSE(r.crashed) << trace.toStdString();
        if (wantShellExit >= 0) {
            EXPECT_EQ(shellExit != 0, wantShellExit != 0) << what.toStdString();
        }
        EXPECT_EQ(r.exitCode != 0, shellExit != 0) << trace.toStdString() << "\nshell exit " << shellExit;
        EXPECT_EQ(ours.snapshot(), theirs.snapshot()) << trace.toStdString();
    }
};

} // namespace

// The faults the shells do not have, one script each; the shell's own exit
// says whether the script is valid.
TEST_F(Differential, ScriptsRunAsTheShellRunsThem)
{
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
        // MariaDB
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
    for (const auto &c : cases)
        compare(c.c, c.shellExit);
}

// Dumps the shells' own dump tools write, restored through both.
TEST_F(Differential, DumpsRestoreAsTheirShellRestoresThem)
{
    // SQLite: sqlite3 .dump of a database with a view, a trigger, an index and awkward text.
    {
        FreshDb source(Db::SQLite, dir);
        const QString setup = scriptFile(
            "create table \"odd name\" (id integer primary key, s text, b blob);\n"
            "insert into \"odd name\" values (1, 'semi;colon', x'00ff'), (2, 'it''s\n-- not a comment', null),"
            " (3, 'cr' || char(13) || 'lf', x'');\n"
            "create view v as select id from \"odd name\";\ncreate index ix on \"odd name\"(s);\n"
            "create table log (n int, \"end\" int);\n"
            "create trigger tr after insert on \"odd name\" begin insert into log values (new.id, 1); end;\n");
        ASSERT_EQ(source.runShell(setup), 0);
        QProcess dump;
        dump.start("sqlite3", {source.name, ".dump"});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0);
        compare({"sqlite3 .dump", Db::SQLite, dump.readAllStandardOutput()}, 0);
    }
    const testenv::Server pg = testenv::postgres();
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
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", pg.password);
        dump.setProcessEnvironment(env);
        dump.start("pg_dump",
                   QStringList{"-h", pg.host, "-p", QString::number(pg.port), "-U", pg.user, "--no-owner"} + options
                       + QStringList{source.name});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        const QByteArray text = dump.readAllStandardOutput();
        compare({options.isEmpty() ? "pg_dump (COPY)" : "pg_dump --inserts", Db::PostgreSQL, text}, 0);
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
        const testenv::Server my = source.server();
        QProcess dump;
        dump.start("mariadb-dump",
                   {"-h", my.host, "-P", QString::number(my.port), "-u" + my.user, "-p" + my.password, "--routines",
                    source.name});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        compare({"mariadb-dump", Db::MariaDB, dump.readAllStandardOutput()}, 0);
    }
}
