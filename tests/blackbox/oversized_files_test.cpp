// A file larger than the server takes in one statement (PostgreSQL's 1 GiB
// message limit, MariaDB's max_allowed_packet) would end the connection and
// take the open batch with it. It is refused before it is read, naming the
// file, its size and the limit; the files around it are stored (exit 2).
// The large files are sparse: nothing of them is ever written or read.
#include "blackbox/Backends.h"

#include <QRegularExpression>

using namespace blackbox;
using namespace cmdline;

namespace {

QStringList storedNames(QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("select name from " + table + " order by name")) << q.lastError().text().toStdString();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

}

TEST(OversizedFiles, AFileOverTheServersLimitFailsAloneBeforeItIsRead)
{
    const struct {
        const char *what;
        const char *driver;
        testenv::Server server;
        QStringList logon;
        const char *blobType;
        qint64 bigSize;    // over the limit
        const char *limit; // how the message names the limit
    } cases[] = {
        {"PostgreSQL", "QPSQL", testenv::postgres(), pgLogon(), "bytea", (qint64(1) << 30) + 4096,
         R"(PostgreSQL takes at most \d+ bytes \(1 GiB\) in one statement)"},
        // psqlODBC sends the value in one message too.
        {"ODBC PostgreSQL", "QPSQL", testenv::postgres(), odbcLogon(testenv::odbcPostgresDsn()), "bytea",
         (qint64(1) << 30) + 4096, R"(PostgreSQL takes at most \d+ bytes \(1 GiB\) in one statement)"},
        // The logon raises the shared server's value to 500 MB (256 MB where it cannot).
        {"MariaDB", "QMYSQL", testenv::mariadb(), myLogon("quorvane", "quorvane"), "longblob", qint64(600) << 20,
         R"(the server's max_allowed_packet is \d+ bytes)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir("oversized"), files = dir + "/files", log = dir + "/run.log";
        const QString table = testenv::uniqueName("qv_oversized");
        testenv::ScopedDatabase check(c.driver, c.server);
        ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
        QSqlQuery q(check.db);
        ASSERT_TRUE(q.exec("create table " + table + " (name varchar(40), content " + c.blobType + ")"))
            << q.lastError().text().toStdString();
        writeFile(files + "/a.bin", randomBytes(5000, 1));
        writeFile(files + "/z.bin", randomBytes(5000, 2));
        const QString big = files + "/m.bin";
        {
            QFile f(big);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(c.bigSize)) << "no sparse file here";
        }
        const QString task =
            writeTask(dir, "imp", "ilt", {}, "Import",
                      {{"Table", table}, {"LobField", "content"}, {"NameField", "name"}, {"LoadFolder", files}});
        const RunResult r = runTask(c.logon, task, log);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_FALSE(r.crashed) << shown;
        EXPECT_EQ(r.exitCode, 2) << shown;
        const QStringList refusals = lines.filter(QRegularExpression(
            "^The file \"" + QRegularExpression::escape(big) + "\" \\(" + QString::number(c.bigSize)
            + " bytes\\) is too large to be stored in one statement: " + c.limit + "; it is not stored\\.$"));
        EXPECT_EQ(refusals.size(), 1) << shown;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(isSummary(lines.last(), 2, 1)) << shown;
        EXPECT_EQ(storedNames(check.db, table), (QStringList{"a", "z"}));
        q.exec("drop table " + table);
    }
}
