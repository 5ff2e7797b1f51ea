// Bad input given to the built program from the command line: each case must
// end with a clear log line naming what was wrong, the right exit code, and no
// row written or changed.
#include "blackbox/Backends.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <unistd.h>

using namespace cmdline;
using namespace blackbox;

namespace {

struct BadInput : ::testing::Test {
    QString dir, db, log, files;

    void SetUp() override
    {
        dir = testenv::makeTempDir(QStringLiteral("bb"));
        db = dir + "/data.db";
        log = dir + "/run.log";
        files = dir + "/files";
        writeFile(db, {});
        writeFile(files + "/a.bin", QByteArray("\x00\x01", 2));
        writeFile(files + "/b.bin", "bee");
        const RunResult r = runSql(sqliteLogon(), dir, "create table docs (name varchar(200), content blob);", log);
        ASSERT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
        QFile::remove(log);
    }

    QStringList sqliteLogon() const { return {"source_db_type=SQLite", "sqlite_database=" + db}; }

    // An import task; later "key=value" lines come after the defaults, and
    // a key given again replaces the default (the reader takes the first).
    QString importTask(const QMap<QString, QString> &overrides)
    {
        return writeTask(dir, "imp", "ilt", {}, "Import",
                         {{"Table", "docs"},
                          {"LobField", "content"},
                          {"LoadFolder", files},
                          {"NameField", "name"},
                          {"IncludeNameExt", "0"},
                          {"ImportType", "0"}},
                         overrides);
    }

    QString exportTask(const QMap<QString, QString> &overrides)
    {
        return writeTask(dir, "exp", "elt", {}, "Export",
                         {{"Table", "docs"},
                          {"LobField", "content"},
                          {"NameField", "name"},
                          {"ExtType", "1"},
                          {"Ext", "bin"},
                          {"UnloadFolder", dir + "/out"}},
                         overrides);
    }

    int rowCount()
    {
        testenv::ScopedDatabase c(db);
        EXPECT_TRUE(c.db.open());
        QSqlQuery q(c.db);
        return q.exec("select count(*) from docs") && q.next() ? q.value(0).toInt() : -1;
    }

    RunResult run(QStringList args)
    {
        QFile::remove(log);
        args << "logfile=" + log;
        return runQuorvane(args);
    }
};

QString joined(const QStringList &l)
{
    return l.join('\n');
}

}

// Task files that cannot run: exit 1, the task line, then one line naming the fault.
TEST_F(BadInput, TaskThatCannotRunNamesTheFault)
{
    const QString junk = dir + "/junk.ilt";
    QRandomGenerator g(11);
    QByteArray noise(4000, '\0');
    for (char &c : noise)
        c = char(g.bounded(256));
    writeFile(junk, noise);
    QDir().mkpath(dir + "/out");

    struct Case {
        const char *what;
        QString task;
        QString mustContain;
    } cases[] = {
        {"random bytes as task file", junk, "No table is set for the import."},
        {"missing folder", importTask({{"LoadFolder", dir + "/no such folder"}}), dir + "/no such folder"},
        {"no folder", importTask({{"LoadFolder", ""}}), "No folder is set for the import."},
        {"unknown table", importTask({{"Table", "nodocs"}}), "nodocs"},
        {"unknown LOB column", importTask({{"LobField", "nocontent"}}), "nocontent"},
        {"unknown name column", importTask({{"NameField", "noname"}}), "noname"},
        {"export: unknown table", exportTask({{"Table", "nodocs"}}), "nodocs"},
        {"export: unknown name column", exportTask({{"NameField", "noname"}}), "noname"},
        {"export: unknown LOB column", exportTask({{"LobField", "nocontent"}}), "nocontent"},
    };
    for (const Case &c : cases) {
        QStringList args = sqliteLogon();
        args << "task=" + c.task;
        const RunResult r = run(args);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << joined(lines).toStdString();
        EXPECT_FALSE(r.crashed) << c.what;
        ASSERT_EQ(lines.size(), 2) << c.what << "\n" << joined(lines).toStdString();
        EXPECT_EQ(lines.first(), "[info]\t" + c.task) << c.what;
        EXPECT_TRUE(lines.last().contains(c.mustContain)) << c.what << ": " << lines.last().toStdString();
        EXPECT_EQ(rowCount(), 0) << c.what;
    }
    EXPECT_TRUE(QDir(dir + "/out").isEmpty());
}

// A logon that fails stops the run before the task: exit 1, "Exception on
// logon." and the reason; the task file is never opened.
TEST_F(BadInput, FailedLogonStopsBeforeTheTask)
{
    const QString task = importTask({});
    const LimitedMariaDbUser user;
    struct Case {
        const char *what;
        QStringList logon;
        QString mustContain;
    } cases[] = {
        {"PostgreSQL, nothing listens on the port", pgLogon(testenv::postgres().password, 1), "Connection refused"},
        {"PostgreSQL, wrong password", pgLogon("wrong-password"), "password authentication failed"},
        {"MariaDB, nothing listens on the port", myLogon(user.name, user.password, 1), "Can't connect"},
        {"MariaDB, wrong password", myLogon(user.name, "wrong-password"), "Access denied"},
        {"ODBC, unknown data source", odbcLogon("qv_no_such_dsn"), "Data source name not found"},
        {"ODBC, wrong password", odbcLogon(testenv::odbcPostgresDsn(), "wrong-password"),
         "password authentication failed"},
        {"SQLite, missing file", {"source_db_type=SQLite", "sqlite_database=" + dir + "/none.db"}, dir + "/none.db"},
        {"DBF, missing folder", {"source_db_type=DBF", "dbf_database=" + dir + "/nodbf"}, dir + "/nodbf"},
    };
    for (const Case &c : cases) {
        QStringList args = c.logon;
        args << "task=" + task;
        const RunResult r = run(args);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << joined(lines).toStdString();
        ASSERT_GE(lines.size(), 2) << c.what << "\n" << joined(lines).toStdString();
        EXPECT_EQ(lines.at(0), "[error]\tException on logon.") << c.what;
        EXPECT_TRUE(lines.at(1).startsWith("[error]\t")) << c.what;
        EXPECT_TRUE(joined(lines.mid(1)).contains(c.mustContain)) << c.what << "\n" << joined(lines).toStdString();
        EXPECT_FALSE(lines.contains("[info]\t" + task)) << c.what;
    }
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir + "/none.db"));
}

// One file of the folder that cannot be read fails alone, named in the log;
// the others are stored whole and the run ends with exit code 2.
TEST_F(BadInput, UnreadableFileFailsAloneWithExitTwo)
{
    const QString dangling = files + "/gone.bin";
    ASSERT_EQ(::symlink((dir + "/nowhere").toLocal8Bit().constData(), dangling.toLocal8Bit().constData()), 0);
    QStringList args = sqliteLogon();
    args << "task=" + importTask({});
    const RunResult r = run(args);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 2) << joined(lines).toStdString();
    ASSERT_EQ(lines.size(), 4) << joined(lines).toStdString();
    EXPECT_EQ(lines.at(1), dangling);
    EXPECT_TRUE(lines.at(2).contains(dangling)) << lines.at(2).toStdString();
    EXPECT_TRUE(isSummary(lines.at(3), 2, 1)) << lines.at(3).toStdString();
    EXPECT_EQ(rowCount(), 2);
}

// The same import task written as LF, CR LF, with a UTF-8 byte-order mark
// (Notepad) and as UTF-16 with its mark: every form runs and stores the same rows.
TEST_F(BadInput, TaskFileLineEndsAndEncodings)
{
    const QStringList lines = {"[SourceDB]", "DBType=SQLite",    "Database=" + db,      "[Import]",
                               "Table=docs", "LobField=content", "LoadFolder=" + files, "NameField=name"};
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray crlf = (lines.join("\r\n") + "\r\n").toUtf8();
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"LF", (lines.join('\n') + '\n').toUtf8()},
        {"CR LF", crlf},
        {"UTF-8 with mark", "\xef\xbb\xbf" + crlf},
        {"UTF-16 with mark", QByteArray("\xff\xfe") + QByteArray(utf16(QString::fromUtf8(crlf)))},
        {"no final line end", lines.join("\r\n").toUtf8()},
    };
    for (const auto &c : cases) {
        const QString task = dir + "/enc.ilt";
        writeFile(task, c.bytes);
        const RunResult r = run({"task=" + task});
        const QStringList out = logLines(log);
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << joined(out).toStdString();
        ASSERT_FALSE(out.isEmpty()) << c.what;
        EXPECT_TRUE(isSummary(out.last(), 2)) << c.what << ": " << out.last().toStdString();
        EXPECT_EQ(rowCount(), 2) << c.what;
        ASSERT_EQ(runSql(sqliteLogon(), dir, "delete from docs;", dir + "/del.log").exitCode, 0);
    }
}

// Task files saved by a Windows editor in its code page (é as the one byte
// E9): the folder and the condition mean what the user typed. The import
// reads the folder café; the export's condition matches the row and its file
// lands in the folder café.
TEST_F(BadInput, TaskFileInTheWindowsCodePage)
{
    const QString cafe = QStringLiteral("caf\u00e9");
    writeFile(dir + "/" + cafe + "/in.bin", "from cafe");
    const QByteArray d = dir.toUtf8();
    const QString imp = dir + "/cp.ilt";
    writeFile(imp,
              "[SourceDB]\r\nDBType=SQLite\r\nDatabase=" + db.toUtf8()
                  + "\r\n[Import]\r\nTable=docs\r\nLobField=content\r\nNameField=name\r\nLoadFolder=" + d
                  + "/caf\xE9\r\n");
    RunResult r = run({"task=" + imp});
    EXPECT_EQ(r.exitCode, 0) << joined(logLines(log)).toStdString();
    ASSERT_EQ(runSql(sqliteLogon(), dir, "update docs set name = '" + cafe + "';", dir + "/upd.log").exitCode, 0);

    QDir().mkpath(dir + "/out/" + cafe);
    const QString exp = dir + "/cp.elt";
    writeFile(exp,
              "[SourceDB]\r\nDBType=SQLite\r\nDatabase=" + db.toUtf8()
                  + "\r\n[Export]\r\nTable=docs\r\nLobField=content\r\nNameField=name\r\nExtType=1\r\nExt=bin"
                    "\r\nWhere=name = 'caf\xE9'\r\nUnloadFolder="
                  + d + "/out/caf\xE9\r\n");
    r = run({"task=" + exp});
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << joined(lines).toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), 1)) << joined(lines).toStdString();
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{cafe});
    EXPECT_EQ(readFile(dir + "/out/" + cafe + "/" + cafe + ".bin"), QByteArray("from cafe"));
}

// Logon values the program must refuse before it connects: a port that is not
// a whole number from 1 to 65535 (never the default port, where another
// server may listen) and a SQLite password (only unencrypted files are
// opened). Each stops the run with exit 1, "Exception on logon." and a line
// naming the value; the task never starts.
TEST_F(BadInput, LogonValuesRefusedBeforeConnecting)
{
    const QString task = importTask({});
    const auto pg = testenv::postgres();
    const LimitedMariaDbUser user;
    auto withPort = [](QStringList logon, const QString &key, const QString &value) {
        for (QString &p : logon)
            if (p.startsWith(key + "="))
                p = key + "=" + value;
        return logon;
    };
    auto sourceDb = [&](const QStringList &lines) {
        const QString t = dir + "/" + testenv::uniqueName("src") + ".ilt";
        writeIni(
            t,
            QStringList{"[SourceDB]"} + lines
                + QStringList{"[Import]", "Table=docs", "LobField=content", "NameField=name", "LoadFolder=" + files});
        return t;
    };
    struct Case {
        QString what;
        QStringList args;
        QString mustContain;
    };
    QList<Case> cases;
    for (const QString port : {"55432x", "abc", "-1", "0", "5.5e4", "65536"})
        cases.append({"postgres_port=" + port, withPort(pgLogon(), "postgres_port", port) << "task=" + task,
                      "The port \"" + port + "\" is not a whole number from 1 to 65535."});
    cases.append({"mysql_port=53306x", withPort(user.logon(), "mysql_port", "53306x") << "task=" + task,
                  "The port \"53306x\" is not a whole number from 1 to 65535."});
    cases.append({"[SourceDB] Port=abc",
                  {"task="
                   + sourceDb({"DBType=PostgreSQL", "Server=" + pg.host, "Port=abc", "Username=" + pg.user,
                               "PasswordEncrypted=0", "Password=" + pg.password, "Database=" + pg.database})},
                  "The port \"abc\" is not a whole number from 1 to 65535."});
    cases.append({"[SourceDB] SSHPort=22x",
                  {"task="
                   + sourceDb({"DBType=Mysql", "Server=" + testenv::mariadb().host, "Port=3306",
                               "Username=" + user.name, "PasswordEncrypted=0", "Password=" + user.password, "UseSSH=1",
                               "SSHHost=127.0.0.1", "SSHPort=22x", "SSHUserName=x"})},
                  "The SSH port \"22x\" is not a whole number from 1 to 65535: SSHPort in [SourceDB] of"});
    const QString sqliteRefusal = "only unencrypted SQLite files are opened";
    cases.append({"sqlite_password=secret",
                  sqliteLogon() << "sqlite_password=secret"
                                << "task=" + task,
                  sqliteRefusal});
    cases.append({"password=secret",
                  sqliteLogon() << "password=secret"
                                << "task=" + task,
                  sqliteRefusal});
    cases.append({"[SourceDB] Password= for SQLite",
                  {"task=" + sourceDb({"DBType=SQLite", "Database=" + db, "PasswordEncrypted=0", "Password=secret"})},
                  sqliteRefusal});
    for (const Case &c : cases) {
        const RunResult r = run(c.args);
        const QStringList lines = logLines(log);
        const std::string what = c.what.toStdString();
        EXPECT_EQ(r.exitCode, 1) << what << "\n" << joined(lines).toStdString();
        ASSERT_GE(lines.size(), 2) << what << "\n" << joined(lines).toStdString();
        EXPECT_EQ(lines.at(0), "[error]\tException on logon.") << what;
        EXPECT_TRUE(joined(lines.mid(1)).contains(c.mustContain)) << what << "\n" << joined(lines).toStdString();
        EXPECT_FALSE(joined(lines).contains("[info]\t")) << what << "\n" << joined(lines).toStdString();
    }
    EXPECT_EQ(rowCount(), 0);
}

// Without a log file, every failed item is written to standard error as it
// would stand in the log (its path or serial, then the reason), so exit code
// 2 never comes without the items that caused it; with a log file standard
// error stays empty.
TEST_F(BadInput, WithoutLogFileFailedItemsGoToStandardError)
{
    const QString dangling = files + "/gone.bin";
    ASSERT_EQ(::symlink((dir + "/nowhere").toLocal8Bit().constData(), dangling.toLocal8Bit().constData()), 0);
    ASSERT_EQ(runSql(sqliteLogon(), dir, "insert into docs values ('x', x'00'), ('y', x'01');", log).exitCode, 0);
    const struct {
        const char *what;
        QString task;
        QStringList items;
        const char *reason;
    } cases[] = {
        {"export",
         exportTask({{"NameType", "1"}, {"SubFolderCreateType", "1"}, {"SubCount", "0"}}),
         {"Serial: 1", "Serial: 2"},
         "SubCount"},
        {"import", importTask({}), {dangling}, "No such file"},
    };
    for (const auto &c : cases) {
        QStringList args = sqliteLogon();
        args << "task=" + c.task;
        const RunResult r = runQuorvane(args);
        EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.err.constData();
        const QStringList lines = QString::fromLocal8Bit(r.err).split('\n');
        ASSERT_EQ(lines.size(), 2 * c.items.size() + 1) << c.what << "\n" << r.err.constData();
        for (int i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(lines.at(2 * i), "[error]\t" + c.items.at(i)) << c.what;
            EXPECT_TRUE(lines.at(2 * i + 1).contains(c.reason)) << c.what << ": " << lines.at(2 * i + 1).toStdString();
        }
        EXPECT_EQ(lines.last(), QString()) << c.what;

        args << "logfile=" + log;
        QFile::remove(log);
        const RunResult logged = runQuorvane(args);
        EXPECT_EQ(logged.exitCode, 2) << c.what;
        EXPECT_TRUE(logged.err.isEmpty()) << c.what << "\n" << logged.err.constData();
        EXPECT_TRUE(logLines(log).contains(c.items.first())) << c.what;
    }
}
