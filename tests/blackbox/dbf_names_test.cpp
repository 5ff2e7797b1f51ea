// DBF tables and fields named like SQL keywords (common in old business
// data: ORDER, GROUP, FROM, a table order.dbf), or holding brackets and
// quotes, through the built program: imports and exports reach exactly the
// column named and leave the other columns as they were.
#include "blackbox/Backends.h"

#include <QDir>
#include <QRegularExpression>

using namespace cmdline;

namespace {

QStringList dbfLogon(const QString &dir, const char *format)
{
    return {"source_db_type=DBF", "dbf_database=" + dir, QStringLiteral("dbf_format=") + format};
}

QString importTask(const QString &work, const QString &table, const QString &lob, const QString &folder, bool update)
{
    return writeTask(work, "imp", "ilt", {}, "Import",
                     {{"Table", table},
                      {"LobField", lob},
                      {"NameField", "ORDER"},
                      {"LoadFolder", folder},
                      {"ImportType", update ? "1" : "0"}});
}

// The files an export of one column by ORDER writes: name -> content.
QMap<QString, QByteArray> exported(const QStringList &logon, const QString &work, const QString &table,
                                   const QString &lob)
{
    const QString out = testenv::makeTempDir("dbfout"), log = work + "/" + testenv::uniqueName("exp") + ".log";
    const QString task = writeTask(work, "exp", "elt", {}, "Export",
                                   {{"FromType", "0"},
                                    {"Table", table},
                                    {"LobField", lob},
                                    {"NameType", "0"},
                                    {"NameField", "ORDER"},
                                    {"ExtType", "1"},
                                    {"Ext", "bin"},
                                    {"UnloadFolder", out}});
    const RunResult r = runTask(logon, task, log);
    EXPECT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
    QMap<QString, QByteArray> files;
    const QMap<QString, QByteArray> tree = fileTree(out);
    for (auto it = tree.begin(); it != tree.end(); ++it)
        files.insert(QFileInfo(it.key()).completeBaseName(), it.value());
    return files;
}

}

TEST(DbfNames, KeywordTableAndFieldNamesImportAndExport)
{
    struct Column {
        const char *sql;  // in CREATE TABLE
        const char *task; // as a task file names it
    };
    const QList<Column> lobs = {{"\"FROM\"", "FROM"},   {"\"GROUP\"", "group"}, {"\"TO\"", "To"},
                                {"\"LIMIT\"", "LIMIT"}, {"\"[X]\"", "`[X]`"},   {"\"Q\"\"T\"", "Q\"T"}};
    for (const char *format : {"dfFoxPro2", "dfdBaseIV"}) {
        SCOPED_TRACE(format);
        const QString work = testenv::makeTempDir("dbfkw"), db = work + "/db";
        QDir().mkpath(db);
        const QStringList logon = dbfLogon(db, format);
        QStringList columns{"\"ORDER\" varchar(20)"};
        for (const Column &c : lobs)
            columns << QString::fromUtf8(c.sql) + " memo";
        ASSERT_EQ(runSql(logon, work, "create table \"order\" (" + columns.join(", ") + ");", work + "/c.log").exitCode,
                  0)
            << logLines(work + "/c.log").join('\n').toStdString();

        // Rows a and b by an insert into the first column, then each other
        // column by an update: each export gives back its own column's files.
        QMap<QString, QMap<QString, QByteArray>> expected;
        for (qsizetype i = 0; i < lobs.size(); ++i) {
            const QString lob = QString::fromUtf8(lobs[i].task);
            const QString folder = work + "/in" + QString::number(i);
            for (const char *name : {"a", "b"}) {
                const QByteArray content = randomBytes(300 + int(i) * 50, quint32(i * 7 + *name)).toHex() + name;
                writeFile(folder + "/" + name + ".bin", content);
                expected[lob].insert(QString::fromLatin1(name), content);
            }
            const QString log = work + "/" + testenv::uniqueName("imp") + ".log";
            const RunResult r = runTask(logon, importTask(work, "order", lob, folder, i > 0), log);
            EXPECT_EQ(r.exitCode, 0) << lob.toStdString() << ": " << logLines(log).join('\n').toStdString();
        }
        for (const Column &c : lobs) {
            const QString lob = QString::fromUtf8(c.task);
            EXPECT_EQ(exported(logon, work, "order", lob), expected.value(lob)) << c.task;
        }
    }
}

// A table file the engine refuses (an unknown version byte, a field name
// given twice, a case twin of another table) is named with the engine's
// reason in the run's log, and a run on it fails with that reason, in the log
// or on standard error, not with a bare "no such table".
TEST(DbfNames, ARefusedTableFileIsNamedWithItsReason)
{
    const QString work = testenv::makeTempDir("dbfrefused"), db = work + "/db";
    QDir().mkpath(db);
    const QStringList logon = dbfLogon(db, "dfFoxPro2");
    ASSERT_EQ(runSql(logon, work,
                     "create table good (name varchar(10), content memo);\n"
                     "create table twin (name varchar(10), content memo);\n"
                     "create table twice (name varchar(10), other varchar(10), content memo);",
                     work + "/c.log")
                  .exitCode,
              0);
    QByteArray bad = readFile(db + "/good.dbf");
    bad[0] = '\x07';
    writeFile(db + "/badver.dbf", bad);
    QByteArray twice = readFile(db + "/twice.dbf");
    twice.replace(64, 5, QByteArray("NAME\0", 5)); // the second field is named NAME too
    writeFile(db + "/twice.dbf", twice);
    QFile::rename(db + "/twin.dbf", db + "/GOOD.DBF");
    QFile::rename(db + "/twin.fpt", db + "/GOOD.FPT");
    writeFile(work + "/in/a.bin", "new");

    struct Case {
        const char *table;
        const char *reason;
    };
    for (const Case &c : {Case{"badver", "unknown version byte 07"}, Case{"twice", "duplicate column name"}}) {
        SCOPED_TRACE(c.table);
        const QString task = writeTask(
            work, "imp", "ilt", {}, "Import",
            {{"Table", c.table}, {"LobField", "content"}, {"NameField", "name"}, {"LoadFolder", work + "/in"}});
        const QString log = work + "/" + testenv::uniqueName("run") + ".log";
        const RunResult r = runTask(logon, task, log);
        const QString text = logLines(log).join('\n');
        EXPECT_EQ(r.exitCode, 1) << text.toStdString();
        const QStringList failed =
            logLines(log).filter(QRegularExpression(QStringLiteral("^no such table: %1\\. .*%1\\.dbf.*%2")
                                                        .arg(QLatin1String(c.table), QLatin1String(c.reason))));
        EXPECT_EQ(failed.size(), 1) << text.toStdString();
        // Whatever the run, its log names every file of the folder that is no table.
        for (const char *file : {"badver.dbf", "twice.dbf", "good.dbf: another file already gives the table"})
            EXPECT_EQ(logLines(log)
                          .filter(QRegularExpression(
                              QStringLiteral("^\\[warn\\]\tDBF folder .*: %1").arg(QRegularExpression::escape(file))))
                          .size(),
                      1)
                << file << "\n"
                << text.toStdString();

        const RunResult again = runQuorvane(logon + QStringList{"task=" + task});
        EXPECT_EQ(again.exitCode, 1);
        const QString err = QString::fromLocal8Bit(again.err);
        EXPECT_TRUE(err.contains(QStringLiteral("no such table: %1. ").arg(QLatin1String(c.table)))
                    && err.contains(QLatin1String(c.reason)))
            << again.err.constData();
    }
}
