// Export modes on the live servers, run by hand-written task files: names and
// extensions from columns, a NULL value as an empty file, sub-folders per
// column value, numbered sub-folders by serial number with a where text, and
// a query-type task; every file compared byte for byte.
#include "blackbox/Roundtrip.h"

using namespace blackbox;
using namespace cmdline;

namespace {
// A bytes literal of the kind's SQL.
QString bytesLiteral(const testenv::Backend &s, const QByteArray &b)
{
    // PostgreSQL's bytea kind takes an escaped hex string with a cast, and the other kinds take
    // X'...'; the bytes 00 01 02, for example, become '\x000102'::bytea or X'000102'.
    return QString::fromLatin1(s.blobType) == u"bytea"
        ? QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(b.toHex()))
        : QStringLiteral("X'%1'").arg(QString::fromLatin1(b.toHex()));
}
}

TEST(ExportModes, ColumnsSubFoldersSerialsAndQueriesOnTheServers)
{
    // Every backend's logon gets a pointer to this user, so it must outlive the whole loop.
    const LimitedMariaDbUser my;
    // The values are chosen to catch changes to the bytes: one has a zero byte, so its length 3
    // must be given; two ends in CR LF; three is a lone 0xff byte.
    const QByteArray one("\x00\x01\x02", 3), two("two\r\n"), three("\xff");
    for (const testenv::Backend &s : testenv::backends({"PostgreSQL", "MariaDB", "OdbcMariaDB"})) {
        SCOPED_TRACE(s.title);
        const QString dir = testenv::makeTempDir("expm");
        const QString table = testenv::uniqueName("qvexp");
        const QStringList logon = testenv::cmdLogon(s, QString(), &my);
        // The rows cover each naming path: row 2's group holds a backslash that becomes a deeper
        // sub-folder, row 3's NULL group puts its file at the top, and row 4's NULL content must
        // give an empty file.
        const QString script =
            QStringLiteral(
                "create table %1 (id integer, name varchar(40), ext varchar(20), grp varchar(40), content %2);\n"
                "insert into %1 values (1, 'one', 'image/png', 'g1', %3);\n"
                "insert into %1 values (2, 'two', '.TXT', 'g2\\\\deep', %4);\n"
                "insert into %1 values (3, 'three', 'bin', NULL, %5);\n"
                "insert into %1 values (4, 'null', 'bin', 'g1', NULL);\n")
                .arg(table, QString::fromLatin1(s.blobType), bytesLiteral(s, one), bytesLiteral(s, two),
                     bytesLiteral(s, three));
        // Without the table no case can run, so a failed script ends this backend with its log
        // shown.
        ASSERT_EQ(runSql(logon, dir, script, dir + "/c.log").exitCode, 0)
            << logLines(dir + "/c.log").join('\n').toStdString();

        // In the second case, id desc with limit 3 gives ids 3, 2, 1 the serials 1, 2, 3, and
        // SubCount=2 groups serials 1-2 and 3-4, so id 3 lands in 1-2/1.dat.
        const struct {
            const char *what;
            QStringList keys;
            QMap<QString, QByteArray> files;
        } cases[] = {
            {"names, extensions and sub-folders from columns",
             {"Table=" + table, "LobField=content", "NameType=0", "NameField=name", "ExtType=0", "ExtField=ext",
              "SubFolderCreateType=2", "SubField=grp"},
             {{"g1/one.image.png", one},
              {"g2/deep/two.TXT", two},
              {"three.bin", three},
              {"g1/null.bin", QByteArray()}}},
            {"serial numbers in numbered sub-folders, where text with limit",
             {"Table=" + table, "Where=id < 4 order by id desc limit 3", "LobField=content", "NameType=1", "ExtType=1",
              "Ext=.dat", "SubFolderCreateType=1", "SubCount=2"},
             {{"1-2/1.dat", three}, {"1-2/2.dat", two}, {"3-4/3.dat", one}}},
            {"query-type task",
             {"FromType=1", "Query=select content, id from " + table + " where id in (1, 3);", "LobField=content",
              "NameType=0", "NameField=id", "ExtType=1", "Ext=x"},
             {{"1.x", one}, {"3.x", three}}},
        };
        // A fresh output folder per case means the tree comparison sees only this run's files.
        for (const auto &c : cases) {
            const QString out = dir + "/" + testenv::uniqueName("out");
            QDir().mkpath(out);
            const QString task = dir + "/" + testenv::uniqueName("exp") + ".elt";
            writeIni(task, QStringList{"[Export]"} + c.keys + QStringList{"UnloadFolder=" + out});
            const QString log = dir + "/" + testenv::uniqueName("log") + ".log";
            const RunResult r = runTask(logon, task, log);
            const QStringList lines = logLines(log);
            EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << lines.join('\n').toStdString();
            // The last log line must be the summary, counting exactly the expected files.
            EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), c.files.size())) << c.what << "\n"
                                                                                     << lines.join('\n').toStdString();
            EXPECT_EQ(fileTree(out), c.files) << c.what;
        }
        // The drop's result is ignored, and a unique table name keeps any leftover from clashing
        // with later runs.
        runSql(logon, dir, "drop table " + table, dir + "/drop.log");
    }
}
