// The built program run from the command line against the live servers, an
// ODBC data source and a DBF folder: import a folder by a task file, check
// the rows, export them back by another task file, compare byte for byte.
#include "support/CmdLineRun.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

using testenv::LimitedMariaDbUser;

struct Target {
    const char *label;
    QStringList logon; // source_db_type and logon parameters
    QString lobType;   // column type of the LOB column
    QString nameType;  // column type of the name column
    testenv::Backend kind;
    // A direct check connection; invalid where there is none.
    QSqlDatabase open(const QString &connName) const { return testenv::checkDatabase(kind, connName); }
    bool canCheck() const { return testenv::hasServer(kind); }
};

// The servers, the ODBC sources and a DBF folder, by the name a user reads;
// MariaDB logs on as my.
Target target(const char *title, const LimitedMariaDbUser *my = nullptr)
{
    const testenv::Backend &k = testenv::backend(title);
    const QString file = QLatin1String(k.label) == QLatin1String("DBF") ? testenv::makeTempDir("dbf") : QString();
    return {k.title, testenv::cmdLogon(k, file, my), QString::fromLatin1(k.blobType), QString::fromLatin1(k.nameType),
            k};
}

// extraExport: one more export task whose select the server cannot count
// (MariaDB refuses a derived table with two columns of one name): the export
// must still read the select to its end.
void run(const Target &t, const QMap<QString, QByteArray> &samples, bool uncountableSelect = false)
{
    const QString dir = testenv::makeTempDir("srv");
    const QString files = dir + "/files", out = dir + "/out", log = dir + "/run.log";
    for (auto it = samples.begin(); it != samples.end(); ++it)
        writeFile(files + "/" + it.key(), it.value());
    QDir().mkpath(out);
    const QString table = testenv::uniqueName("qvcl");

    RunResult r = runSql(
        t.logon, dir, QStringLiteral("create table %1 (name %2, content %3)").arg(table, t.nameType, t.lobType), log);
    ASSERT_EQ(r.exitCode, 0) << t.label << logLines(log).join('\n').toStdString();

    const QString imp = dir + "/imp.ilt";
    writeIni(imp,
             {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name",
              "IncludeNameExt=0", "ImportType=0", "ExtType=1", "Ext=bin"});
    QFile::remove(log);
    r = runTask(t.logon, imp, log);
    const QStringList importLog = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << t.label << importLog.join('\n').toStdString();
    ASSERT_FALSE(importLog.isEmpty()) << t.label;
    EXPECT_EQ(importLog.first(), "[info]\t" + imp);
    EXPECT_TRUE(isSummary(importLog.last(), samples.size())) << t.label << importLog.last().toStdString();

    if (t.canCheck()) {
        QSqlDatabase c = t.open(testenv::uniqueName("chk"));
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("select name, content from " + table)) << q.lastError().text().toStdString();
        QMap<QString, QByteArray> rows;
        while (q.next())
            rows[q.value(0).toString() + ".bin"] = q.value(1).toByteArray();
        EXPECT_EQ(rows, samples) << t.label << " keys: " << rows.keys().join("|").toStdString();
        for (auto it = samples.begin(); it != samples.end(); ++it)
            EXPECT_EQ(rows.value(it.key()).size(), it.value().size()) << t.label << " " << it.key().toStdString();
    }

    const QString exp = dir + "/exp.elt";
    writeIni(exp,
             {"[Export]", "FromType=0", "Table=" + table, "LobField=content", "NameType=0", "NameField=name",
              "ExtType=1", "Ext=.bin", "UnloadFolder=" + out, "SubFolderCreateType=0"});
    QFile::remove(log);
    r = runTask(t.logon, exp, log);
    const QStringList exportLog = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << t.label << exportLog.join('\n').toStdString();
    ASSERT_EQ(exportLog.size(), 2) << t.label << exportLog.join('\n').toStdString();
    EXPECT_TRUE(isSummary(exportLog.last(), samples.size())) << t.label << exportLog.last().toStdString();
    // DBF pads character columns: names come back with trailing blanks trimmed by the reader.
    EXPECT_EQ(fileTree(out), samples) << t.label;

    if (uncountableSelect) {
        const QString out2 = dir + "/out2";
        QDir().mkpath(out2);
        const QString exp2 = dir + "/exp2.elt";
        writeIni(exp2,
                 {"[Export]", "FromType=1", "Query=select content, name, name from " + table, "LobField=content",
                  "NameType=0", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out2});
        QFile::remove(log);
        r = runTask(t.logon, exp2, log);
        EXPECT_EQ(r.exitCode, 0) << t.label << logLines(log).join('\n').toStdString();
        EXPECT_EQ(fileTree(out2), samples) << t.label << " (select that cannot be counted)";
    }

    if (QString(t.label) != "DBF")
        runSql(t.logon, dir, "drop table " + table, log);
}

const QMap<QString, QByteArray> &binarySamples()
{
    static const QMap<QString, QByteArray> samples = {{"a.bin", randomBytes(70000, 1)},
                                                      {"b.bin", QByteArray("\x00\x01\x02\xff\r\n", 6)},
                                                      {"empty.bin", QByteArray()}};
    return samples;
}

}

TEST(ServerRun, PostgreSQL)
{
    run(target("PostgreSQL"), binarySamples());
}
TEST(ServerRun, MariaDB)
{
    const LimitedMariaDbUser user;
    run(target("MariaDB", &user), binarySamples(), true);
}
TEST(ServerRun, OdbcPostgreSQL)
{
    run(target("ODBC PostgreSQL"), binarySamples());
}
// Text names through the MariaDB ODBC driver once arrived with a trailing NUL.
TEST(ServerRun, OdbcMariaDB)
{
    run(target("ODBC MariaDB"), binarySamples());
}
TEST(ServerRun, OdbcSqlite)
{
    run(target("ODBC SQLite"), binarySamples());
}
// DBF memo fields hold text.
TEST(ServerRun, Dbf)
{
    run(target("DBF"), {{"t1.bin", "first memo\r\nline two"}, {"t2.bin", QByteArray(5000, 'x')}});
}

// An export task whose Query runs a second statement after its select: the
// servers that take several statements in one text would run it. The task
// is refused before anything runs: no file, the other table untouched.
TEST(ServerRun, ExportQueryWithASecondStatementChangesNothing)
{
    for (const char *label : {"PostgreSQL", "ODBC PostgreSQL"}) {
        const Target t = target(label);
        const QString dir = testenv::makeTempDir("two"), out = dir + "/out", log = dir + "/run.log";
        QDir().mkpath(out);
        const QString docs = testenv::uniqueName("qvdocs"), kept = testenv::uniqueName("qvkept");
        ASSERT_EQ(runSql(t.logon, dir,
                         QStringLiteral("create table %1 (name varchar(20), content bytea);\n"
                                        "insert into %1 values ('a', 'abc');\n"
                                        "create table %2 (x integer);\n"
                                        "insert into %2 values (1);\n")
                             .arg(docs, kept),
                         log)
                      .exitCode,
                  0)
            << label << logLines(log).join('\n').toStdString();
        const QString query = QStringLiteral("select name, content from %1; delete from %2").arg(docs, kept);
        const QString exp = dir + "/exp.elt";
        writeIni(exp,
                 {"[Export]", "FromType=1", "Query=" + query, "LobField=content", "NameField=name", "ExtType=1",
                  "Ext=bin", "UnloadFolder=" + out});
        QFile::remove(log);
        const RunResult r = runTask(t.logon, exp, log);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, 1) << label << lines.join('\n').toStdString();
        // The server's own refusal of a second statement, in one line after the task's.
        EXPECT_EQ(lines.size(), 2) << label << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.value(1).contains(QRegularExpression("multiple commands|multi-query")))
            << label << lines.join('\n').toStdString();
        EXPECT_TRUE(fileTree(out).isEmpty()) << label;

        QSqlDatabase c = t.open(testenv::uniqueName("chk"));
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("select count(*) from " + kept)) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << label << ": the second statement ran";
        q.exec("drop table " + docs);
        q.exec("drop table " + kept);
    }
}

// A text file holding a NUL character, imported into a text column through
// each ODBC driver: stored whole, or that file alone fails with a clear error
// and the run ends with exit code 2. Never stored cut as a success.
TEST(ServerRun, OdbcTextWithANulCharacterIsStoredWholeOrTheFileFails)
{
    const struct {
        const char *label;
        bool keeps;
    } cases[] = {{"ODBC PostgreSQL", false}, {"ODBC MariaDB", true}, {"ODBC SQLite", true}};
    const QByteArray good("plain text\r\n"), withNul("a\0b", 3);
    for (const auto &c : cases) {
        const Target t = target(c.label);
        const QString dir = testenv::makeTempDir("nul"), files = dir + "/files", log = dir + "/run.log";
        writeFile(files + "/good.txt", good);
        writeFile(files + "/nul.txt", withNul);
        const QString table = testenv::uniqueName("qvnul");
        ASSERT_EQ(runSql(t.logon, dir,
                         QStringLiteral("create table %1 (name %2, content %3)")
                             .arg(table, t.nameType, QString::fromLatin1(t.kind.clobType)),
                         log)
                      .exitCode,
                  0)
            << c.label << logLines(log).join('\n').toStdString();

        const QString imp = dir + "/imp.ilt";
        writeIni(imp,
                 {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name",
                  "IncludeNameExt=0", "ImportType=0", "ExtType=1", "Ext=txt"});
        QFile::remove(log);
        const RunResult r = runTask(t.logon, imp, log);
        const QStringList lines = logLines(log);
        const std::string shown = std::string(c.label) + "\n" + lines.join('\n').toStdString();
        ASSERT_FALSE(lines.isEmpty()) << shown;
        if (c.keeps) {
            EXPECT_EQ(r.exitCode, 0) << shown;
            EXPECT_TRUE(isSummary(lines.last(), 2)) << shown;
        } else {
            EXPECT_EQ(r.exitCode, 2) << shown;
            EXPECT_TRUE(isSummary(lines.last(), 1, 1)) << shown;
            const QString failed = lines.join('\n');
            EXPECT_TRUE(failed.contains("nul.txt") && failed.contains("NUL character")
                        && failed.contains("text column"))
                << shown;
        }

        const QString connName = testenv::uniqueName("chk");
        QMap<QString, QString> stored;
        {
            QSqlDatabase db = t.canCheck() ? t.open(connName) : QSqlDatabase::addDatabase("QSQLITE", connName);
            if (!t.canCheck())
                db.setDatabaseName(testenv::serversDir() + "/odbc_sqlite.db");
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("select name, %1 from %2")
                                   .arg(QString::fromLatin1(t.kind.bytesOf).arg("content"), table)))
                << q.lastError().text().toStdString();
            while (q.next())
                stored[q.value(0).toString()] = q.value(1).toString().toLower();
            q.exec("drop table " + table);
        }
        QSqlDatabase::removeDatabase(connName);
        QMap<QString, QString> expected{{"good", QString::fromLatin1(good.toHex())}};
        if (c.keeps)
            expected["nul"] = QString::fromLatin1(withNul.toHex());
        EXPECT_EQ(stored, expected) << shown;
    }
}

// A stored export task that reads its rows from a procedure: the task runs
// and writes one file per row the procedure selects.
TEST(ServerRun, ExportQueryCallingAProcedureWritesTheFiles)
{
    const QString dir = testenv::makeTempDir("call"), out = dir + "/out", log = dir + "/run.log";
    QDir().mkpath(out);
    const QString docs = testenv::uniqueName("qvdocs"), proc = testenv::uniqueName("qvlist");
    const QByteArray big = randomBytes(100000, 3), small("\x00\x01\r\n", 4);
    {
        QSqlDatabase c = testenv::checkDatabase(testenv::backend("MariaDB"), testenv::uniqueName("chk"));
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (name varchar(20), content longblob)").arg(docs)))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 values (?, ?)").arg(docs)));
        for (const auto &[name, value] :
             {std::pair{"big", big}, std::pair{"small", small}, std::pair{"skipped", small}}) {
            q.addBindValue(QString::fromLatin1(name));
            q.addBindValue(value);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(q.exec(QStringLiteral("create procedure %1(in n int) select name, content from %2 "
                                          "where name <> 'skipped' limit n")
                               .arg(proc, docs)))
            << q.lastError().text().toStdString();
    }
    const QString exp = dir + "/exp.elt";
    writeIni(exp,
             {"[Export]", "FromType=1", "Query=CALL " + proc + "(10)", "LobField=content", "NameType=0",
              "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
    const RunResult r = runTask(testenv::myLogon(testenv::mariadb().user, testenv::mariadb().password), exp, log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), 2)) << lines.join('\n').toStdString();
    EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"big.bin", big}, {"small.bin", small}}));

    QSqlDatabase c = testenv::checkDatabase(testenv::backend("MariaDB"), testenv::uniqueName("chk"));
    ASSERT_TRUE(c.open());
    QSqlQuery q(c);
    q.exec("drop procedure " + proc);
    q.exec("drop table " + docs);
}

// PostgreSQL bytea exported byte for byte, whether the rows come in binary
// form (a table export) or as text (a select with a numeric column): every
// byte value in a value of 1 MB, a single NUL, an empty value and NULL (an
// empty file); each file holds its own row's value, not the next row's.
TEST(ServerRun, PostgreSQLExportGivesEveryByteValueExactly)
{
    const Target t = target("PostgreSQL");
    const QString dir = testenv::makeTempDir("pgbytes"), log = dir + "/run.log";
    const QString table = testenv::uniqueName("qvbytes");
    const QByteArray every = testenv::everyByte();
    QByteArray all;
    for (int i = 0; i < 4096; ++i)
        all += every;
    QByteArray reversed;
    for (int i = 255; i >= 0; --i)
        reversed += char(i);
    const QString hex = QString::fromLatin1(every.toHex());
    ASSERT_EQ(runSql(t.logon, dir,
                     QStringLiteral("create table %1 (name varchar(20), content bytea);\n"
                                    "insert into %1 values ('all', decode(repeat('%2', 4096), 'hex'));\n"
                                    "insert into %1 values ('reversed', decode('%3', 'hex'));\n"
                                    "insert into %1 values ('nul', '\\x00'::bytea);\n"
                                    "insert into %1 values ('empty', ''::bytea);\n"
                                    "insert into %1 values ('null', null);\n")
                         .arg(table, hex, QString::fromLatin1(reversed.toHex())),
                     log)
                  .exitCode,
              0)
        << logLines(log).join('\n').toStdString();
    const QMap<QString, QByteArray> want = {{"all.bin", all},
                                            {"reversed.bin", reversed},
                                            {"nul.bin", QByteArray(1, '\0')},
                                            {"empty.bin", {}},
                                            {"null.bin", {}}};
    const struct {
        const char *how;
        QStringList source;
    } cases[] = {
        {"binary rows", {"FromType=0", "Table=" + table}},
        {"text rows", {"FromType=1", "Query=select name, content, 1.5::numeric as n from " + table + " order by name"}},
    };
    for (const auto &c : cases) {
        const QString out = dir + "/" + c.how;
        QDir().mkpath(out);
        const QString exp = dir + "/exp.elt";
        writeIni(
            exp,
            QStringList{"[Export]"} + c.source
                + QStringList{"LobField=content", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
        QFile::remove(log);
        const RunResult r = runTask(t.logon, exp, log);
        EXPECT_EQ(r.exitCode, 0) << c.how << "\n" << logLines(log).join('\n').toStdString();
        const QMap<QString, QByteArray> got = fileTree(out);
        EXPECT_EQ(got.keys(), want.keys()) << c.how;
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_TRUE(got.value(it.key()) == it.value())
                << c.how << " " << it.key().toStdString() << ": " << got.value(it.key()).size() << " bytes";
    }
    QSqlDatabase check = t.open(testenv::uniqueName("chk"));
    if (check.open())
        QSqlQuery(check).exec("drop table " + table);
}
