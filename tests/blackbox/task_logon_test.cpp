// The logon written by hand into a task file's [SourceDB] section: a plain
// password (with or without PasswordEncrypted=0) logs on; a plain password
// marked as enciphered stops with a line naming the section, the file and the
// key; a wrong password names the server's refusal.
#include "blackbox/Backends.h"

#include <QDir>

using namespace blackbox;
using namespace cmdline;

TEST(TaskLogon, HandWrittenSourceDbSection)
{
    const auto pg = testenv::postgres();
    const QString dir = testenv::makeTempDir("tl");
    const QString out = dir + "/out", log = dir + "/run.log";
    QDir().mkpath(out);
    const QString table = testenv::uniqueName("qvtl");
    ASSERT_EQ(runSql(pgLogon(), dir,
                     QStringLiteral("create table %1 (name varchar(20), content bytea);\n"
                                    "insert into %1 values ('x', '\\x00ff'::bytea);")
                         .arg(table),
                     log)
                  .exitCode,
              0);
    const struct {
        const char *what;
        QStringList passwordLines;
        int exitCode;
        QStringList mustContain;
    } cases[] = {
        {"plain password", {"Password=" + pg.password}, 0, {"1 records"}},
        {"plain password, not enciphered", {"PasswordEncrypted=0", "Password=" + pg.password}, 0, {"1 records"}},
        {"plain password marked enciphered",
         {"PasswordEncrypted=1", "Password=" + pg.password},
         1,
         {"Exception on logon.", "[SourceDB]", "PasswordEncrypted", "not a Hex String"}},
        {"wrong password",
         {"PasswordEncrypted=0", "Password=wrong-password"},
         1,
         {"Exception on logon.", "password authentication failed"}},
    };
    for (const auto &c : cases) {
        const QString task = dir + "/" + testenv::uniqueName("t") + ".elt";
        writeIni(task,
                 QStringList{"[SourceDB]", "DBType=PostgreSQL", "Server=" + pg.host, "Port=" + QString::number(pg.port),
                             "Username=" + pg.user, "Database=" + pg.database}
                     + c.passwordLines
                     + QStringList{"[Export]", "Table=" + table, "LobField=content", "NameField=name", "ExtType=1",
                                   "Ext=bin", "UnloadFolder=" + out});
        QFile::remove(log);
        QFile::remove(out + "/x.bin");
        // No PGPASSWORD from the environment may stand in for the task's password.
        RunOptions o;
        o.environment.remove("PGPASSWORD");
        o.environment.remove("PGPASSFILE");
        o.timeoutMs = 120000;
        const RunResult r = runQuorvane({"task=" + task, "logfile=" + log}, o);
        ASSERT_FALSE(r.crashed) << c.what;
        const QString text = logLines(log).join('\n');
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << text.toStdString();
        for (const QString &s : c.mustContain)
            EXPECT_TRUE(text.contains(s)) << c.what << ": no \"" << s.toStdString() << "\" in\n" << text.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(readFile(out + "/x.bin"), QByteArray("\x00\xff", 2)) << c.what;
        }
    }
    runSql(pgLogon(), dir, "drop table " + table, dir + "/drop.log");
}
