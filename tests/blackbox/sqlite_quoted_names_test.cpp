// A SQLite table or column whose name holds a quote character (written in
// [brackets] by the program), read by an export task through SQLite itself
// and through its ODBC data source: every value comes back whole, instead of
// the built select being refused as holding a second statement.
#include "blackbox/Backends.h"

#include <QDir>

using namespace blackbox;
using namespace cmdline;

namespace {

// Writes a name as a double-quoted SQL identifier, doubling each embedded double quote; a"b
// becomes "a""b". This lets the test's own setup statements create and drop any of the odd names.
QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace('"', "\"\"");
    return '"' + inner + '"';
}

}

TEST(SqliteQuotedNames, ExportReadsTablesAndColumnsWithQuotesInTheirNames)
{
    // The native SQLite source is an empty file in a fresh temporary directory.
    const QString nativeDb = testenv::makeTempDir("sqn") + "/data.db";
    writeFile(nativeDb, {});
    const struct {
        const char *label;
        QString file;
        QStringList logon;
    } sources[] = {
        {"SQLite", nativeDb, {"source_db_type=SQLite", "sqlite_database=" + nativeDb}},
        {"ODBC SQLite", testenv::serversDir() + "/odbc_sqlite.db", testenv::odbcLogon(testenv::odbcSqliteDsn())},
    };
    // Each table or column name holds a double quote, a single quote or brackets; one also mixes
    // in Cyrillic letters.
    const struct {
        const char *table, *lob;
    } names[] = {{"a\"b", "content"}, {"it's", "content"}, {"[t]", "c\"d"}, {"Тбл \"x", "it's"}};
    // The length of 8 is given explicitly because the literal starts with a NUL byte. The value
    // also holds 0xFF and CRLF, so the exported file must match byte for byte.
    const QByteArray value("\x00\xff one\r\n", 8);
    for (const auto &s : sources) {
        for (const auto &n : names) {
            // The unique suffix keeps tables apart across sources, since the ODBC file is shared.
            const QString table = QString::fromUtf8(n.table) + testenv::uniqueName("q");
            const QString lob = QString::fromUtf8(n.lob);
            const std::string what =
                std::string(s.label) + " table [" + table.toStdString() + "] column [" + lob.toStdString() + "]";
            {
                // The table is created over a direct connection that closes at the end of this
                // block, before the program opens the same file.
                testenv::ScopedDatabase check(s.file);
                ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
                QSqlQuery q(check.db);
                ASSERT_TRUE(q.exec(
                    QStringLiteral("create table %1 (name varchar(20), %2 blob)").arg(quoted(table), quoted(lob))))
                    << q.lastError().text().toStdString();
                ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 values ('one', ?)").arg(quoted(table))));
                q.addBindValue(value);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            const QString dir = testenv::makeTempDir("sqnrun"), out = dir + "/out", log = dir + "/run.log";
            QDir().mkpath(out);
            const QString task = dir + "/exp.elt";
            // The file name is built from the name column plus the bin extension, which is why
            // "one.bin" is expected below.
            writeIni(task,
                     {"[Export]", "FromType=0", "Table=" + table, "LobField=" + lob, "NameType=0", "NameField=name",
                      "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
            const RunResult r = runTask(s.logon, task, log);
            const QStringList lines = logLines(log);
            EXPECT_EQ(r.exitCode, 0) << what << "\n" << lines.join('\n').toStdString();
            EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 1)) << what << "\n"
                                                                        << lines.join('\n').toStdString();
            // The output folder must hold exactly one file, containing the eight bytes unchanged.
            EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"one.bin", value}})) << what;
            testenv::ScopedDatabase check(s.file);
            // Dropping the table is best-effort; if the file does not open, the table is left in
            // place.
            if (check.db.open())
                QSqlQuery(check.db).exec("drop table " + quoted(table));
        }
    }
}
