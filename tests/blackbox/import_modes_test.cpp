// Import modes on the live servers, run by hand-written task files: insert
// with sub-folders and a folder column, update by name (a name without a row
// changes nothing), and date-named files into a date column.
#include "blackbox/Backends.h"

#include <QDir>
#include <QSqlRecord>

using namespace blackbox;
using namespace cmdline;

namespace {

// One import run's exit code together with its log's lines, kept so that a failed check can print
// the whole log.
struct TaskRun {
    int exitCode;
    QStringList lines;
};

// Writes an [Import] task made of the given keys, runs it with its own log and returns both. The
// task and log get unique names, so several runs in one folder never overwrite each other's files.
TaskRun importTask(const QStringList &logon, const QString &dir, const QStringList &keys)
{
    const QString task = dir + "/" + testenv::uniqueName("imp") + ".ilt";
    writeIni(task, QStringList{"[Import]"} + keys);
    const QString log = dir + "/" + testenv::uniqueName("log") + ".log";
    const RunResult r = runTask(logon, task, log);
    return {r.exitCode, logLines(log)};
}

// "name|folder|content" of every row, sorted by the query.
QStringList rows(QSqlDatabase &c, const QString &sql)
{
    // Each row becomes its cells joined by '|', with a NULL written as "NULL" so that it differs
    // from an empty value. For example, name "one", folder files and content "1" gives
    // "one|<files>|1".
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join('|');
    }
    return out;
}

}

TEST(ImportModes, InsertUpdateAndDateNamesOnTheServers)
{
    const LimitedMariaDbUser my;
    // The same steps run on each server kind that testenv::backends yields from this list, and
    // SCOPED_TRACE names the kind in any failure.
    for (const testenv::Backend &s : testenv::backends({"PostgreSQL", "MariaDB", "OdbcPostgres"})) {
        SCOPED_TRACE(s.title);
        const QString dir = testenv::makeTempDir("modes");
        const QString files = dir + "/files", upd = dir + "/upd", dates = dir + "/dates";
        // The "files" folder gets one file at its top and one two levels down, so IncludeSubFolder
        // and the folder column both have something to show.
        writeFile(files + "/one.txt", "1");
        writeFile(files + "/deep/er/two.txt", "2");
        // The length is given so the bytes after the inner NUL are kept, and the update must store
        // all 7 bytes.
        writeFile(upd + "/two.dat", QByteArray("new\0two", 7));
        writeFile(upd + "/three.dat", "no such row");
        writeFile(dates + "/20240131.bin", "jan");
        writeFile(dates + "/20240229.bin", "leap");
        // 2023 has no February 29, so this name cannot become a date, while 20240229 can.
        writeFile(dates + "/20230229.bin", "no such day");
        const QString table = testenv::uniqueName("qvmode");
        const QStringList logon = testenv::cmdLogon(s, QString(), &my);
        // A single table has both a name column and a date column d, so all three runs write into
        // it.
        ASSERT_EQ(runSql(logon, dir,
                         QStringLiteral("create table %1 (name varchar(40), folder varchar(300), d date, content %2)")
                             .arg(table, QString::fromLatin1(s.blobType)),
                         dir + "/c.log")
                      .exitCode,
                  0);

        // This is an insert run (ImportType=0) that walks the sub-folders and writes each file's
        // folder into the folder column.
        TaskRun r = importTask(logon, dir,
                               {"Table=" + table, "LobField=content", "LoadFolder=" + files, "IncludeSubFolder=1",
                                "NameField=name", "HasFolderField=1", "FolderField=folder", "ImportType=0"});
        EXPECT_EQ(r.exitCode, 0) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(isSummary(r.lines.last(), 2)) << r.lines.last().toStdString();

        // This is an update by name: two.dat replaces the content of the row named "two", and
        // three.dat matches no row. The row check below shows that it added nothing.
        r = importTask(logon, dir,
                       {"Table=" + table, "LobField=content", "LoadFolder=" + upd, "NameField=name", "ImportType=1"});
        EXPECT_EQ(r.exitCode, 0) << r.lines.join('\n').toStdString();

        r = importTask(logon, dir, {"Table=" + table, "LobField=content", "LoadFolder=" + dates, "NameField=d"});
        EXPECT_EQ(r.exitCode, 2) << r.lines.join('\n').toStdString();
        ASSERT_EQ(r.lines.size(), 4) << r.lines.join('\n').toStdString();
        EXPECT_EQ(r.lines.at(1), dates + "/20230229.bin");
        EXPECT_TRUE(r.lines.at(2).contains("20230229")) << r.lines.at(2).toStdString();
        EXPECT_TRUE(isSummary(r.lines.at(3), 2, 1)) << r.lines.at(3).toStdString();

        // The stored rows are read over a connection of the test's own, not through the program.
        QSqlDatabase c = testenv::checkDatabase(s, testenv::uniqueName("chk"));
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        // "where name is not null" leaves out the date rows, which got no name. The folder column
        // holds each file's own folder, and the NUL inside two's content survives.
        EXPECT_EQ(
            rows(c, "select name, folder, content from " + table + " where name is not null order by name"),
            (QStringList{"one|" + files + "|1", "two|" + files + "/deep/er|" + QString::fromLatin1("new\0two", 7)}));
        // A QDate value turns into ISO text, so the dates compare as "yyyy-MM-dd".
        EXPECT_EQ(rows(c, "select d, content from " + table + " where d is not null order by d"),
                  (QStringList{"2024-01-31|jan", "2024-02-29|leap"}));
        QSqlQuery(c).exec("drop table " + table);
    }
}

TEST(ImportModes, NonStrictMariaDbSessionFailsWhatDoesNotFitInsteadOfCuttingIt)
{
    const std::vector<testenv::Backend> odbc = testenv::backends({"OdbcMariaDB"});
    if (odbc.empty())
        GTEST_SKIP() << "no MariaDB data source";
    const QString dir = testenv::makeTempDir("lax");
    // The test's MariaDB data source once more, its sessions begun without strictness.
    const QString dsn = testenv::odbcMariaDbDsn();
    // This copies the lines of the test DSN's section into a new section [qv_lax]. A line that
    // opens a section switches copying on only for the exact DSN header, and trimmed() lets a
    // header with trailing blanks still match.
    QString lax = "[qv_lax]\n";
    bool inSection = false;
    for (const QString &line : QString::fromUtf8(readFile(qEnvironmentVariable("ODBCINI"))).split('\n')) {
        if (line.startsWith('['))
            inSection = line.trimmed() == "[" + dsn + "]";
        else if (inSection)
            lax += line + "\n";
    }
    // The empty sql_mode starts each session without strict mode, in which the server could
    // shorten values that are too long instead of refusing them.
    lax += "InitStmt=SET SESSION sql_mode=''\n";
    writeFile(dir + "/odbc.ini", lax.toUtf8());
    RunOptions options;
    // Only the program's run reads the new file through ODBCINI. The table itself is created
    // through the original DSN.
    options.environment.insert("ODBCINI", dir + "/odbc.ini");
    const QStringList logon = odbcLogon("qv_lax");

    const QString files = dir + "/files";
    // 65535 bytes is a MariaDB blob's limit, so fits.bin just fits and over.bin is one byte too
    // many. "averylongname" has 13 characters, which exceeds varchar(8).
    const QByteArray fits = randomBytes(65535, 5);
    writeFile(files + "/fits.bin", fits);
    writeFile(files + "/over.bin", randomBytes(65536, 6));
    writeFile(files + "/averylongname.bin", "x");
    const QString table = testenv::uniqueName("qvlax");
    ASSERT_EQ(runSql(odbcLogon(dsn), dir, "create table " + table + " (name varchar(8), content blob)", dir + "/c.log")
                  .exitCode,
              0);
    const QString task = dir + "/imp.ilt", log = dir + "/run.log";
    writeIni(task, {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name"});
    const RunResult r = runTask(logon, task, log, options);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(files + "/over.bin")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(files + "/averylongname.bin")) << lines.join('\n').toStdString();
    // The isEmpty() check keeps last() from being called on an empty log.
    EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 1, 2)) << lines.join('\n').toStdString();

    QSqlDatabase c = testenv::checkDatabase(odbc.front(), testenv::uniqueName("chk"));
    ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec("select name, content from " + table)) << q.lastError().text().toStdString();
    // Exactly one row is expected, fits with its bytes whole. A second row would mean a value was
    // cut to fit.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "fits");
    EXPECT_EQ(q.value(1).toByteArray(), fits);
    EXPECT_FALSE(q.next()) << q.value(0).toString().toStdString();
    QSqlQuery(c).exec("drop table " + table);
}

// Names are wall-clock times without a zone: one that the machine's zone skips
// when the clocks go forward (São Paulo skipped the midnight hour of
// 2018-11-04) is stored as written, not as an empty value or NULL.
TEST(ImportModes, DateNamesInAnHourTheLocalClocksSkipAreStoredAsWritten)
{
    const LimitedMariaDbUser my;
    RunOptions options;
    // TZ is set only for the program's runs, through options.
    options.environment.insert("TZ", "America/Sao_Paulo");
    for (const testenv::Backend &s : testenv::backends({"SQLite", "PostgreSQL", "MariaDB", "OdbcMariaDB"})) {
        SCOPED_TRACE(s.title);
        const QString dir = testenv::makeTempDir("gap");
        const QString db = dir + "/data.db", days = dir + "/days", times = dir + "/times";
        // This creates an empty SQLite file, which the SQLite kind opens both for the runs and for
        // the check.
        writeFile(db, {});
        writeFile(days + "/20181104.bin", "skipped midnight");
        writeFile(days + "/20181105.bin", "next day");
        writeFile(times + "/2018-11-04 00:30:00.bin", "skipped half hour");
        const QString table = testenv::uniqueName("qvgap");
        const bool sqlite = QLatin1String(s.label) == "SQLite", pg = QLatin1String(s.label) == "PostgreSQL";
        const QStringList logon = testenv::cmdLogon(s, db, &my);
        ASSERT_EQ(runSql(logon, dir,
                         QStringLiteral("create table %1 (d date, t %2, content %3)")
                             .arg(table, pg ? "timestamp" : "datetime", QString::fromLatin1(s.blobType)),
                         dir + "/c.log")
                      .exitCode,
                  0);
        // Each pair is one run: the day names go into d and the time names into t. Each run has
        // its own task and log, named after the column.
        for (const auto &[folder, column] : {std::pair{days, "d"}, std::pair{times, "t"}}) {
            const QString task = dir + "/" + column + ".ilt", log = dir + "/" + column + ".log";
            writeIni(task,
                     {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + folder,
                      QStringLiteral("NameField=") + column});
            const RunResult r = runTask(logon, task, log, options);
            EXPECT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
        }

        // SQLite is read over Qt's own QSQLITE driver opened on the same file, and the servers are
        // read through checkDatabase.
        QSqlDatabase c = sqlite ? QSqlDatabase::addDatabase("QSQLITE", testenv::uniqueName("chk"))
                                : testenv::checkDatabase(s, testenv::uniqueName("chk"));
        if (sqlite)
            c.setDatabaseName(db);
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        // Each kind's formatting gives the same text for the comparison. SQLite hands back what
        // was stored.
        const QString day = sqlite ? "d" : pg ? "to_char(d, 'YYYY-MM-DD')" : "date_format(d, '%Y-%m-%d')";
        const QString time = sqlite ? "t"
            : pg                    ? "to_char(t, 'YYYY-MM-DD HH24:MI:SS')"
                                    : "date_format(t, '%Y-%m-%d %H:%i:%s')";
        // Ordering by content puts "next day" before "skipped midnight", so the 2018-11-05 row
        // comes first.
        EXPECT_EQ(rows(c, "select " + day + ", content from " + table + " where d is not null order by content"),
                  (QStringList{"2018-11-05|next day", "2018-11-04|skipped midnight"}));
        EXPECT_EQ(rows(c, "select " + time + ", content from " + table + " where t is not null"),
                  QStringList{"2018-11-04 00:30:00|skipped half hour"});
        // A count of 3 means the three files' rows and no other row.
        EXPECT_EQ(rows(c, "select count(*) from " + table), QStringList{"3"});
        QSqlQuery(c).exec("drop table " + table);
    }
}
