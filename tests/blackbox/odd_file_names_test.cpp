// Every file of an import folder is stored or named in the log as failed,
// whatever bytes its name holds: a line break and accents are stored as the
// name; a name whose bytes are not valid UTF-8 cannot be named by a path text,
// so that file fails with its name shown with the bytes escaped (exit code 2).
#include "blackbox/Backends.h"
#include "blackbox/Roundtrip.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {
// Writes a file whose name is given as raw bytes.
bool writeRawName(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}
}

TEST(OddFileNames, EveryFileIsStoredOrNamed)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path(), db = dir + "/data.db", files = dir + "/files";
    writeFile(db, {});
    const QStringList logon{"source_db_type=SQLite", "sqlite_database=" + db};
    ASSERT_EQ(runSql(logon, dir, "create table t (name varchar(40), content blob);", dir + "/c.log").exitCode, 0);
    QDir().mkpath(files + "/sub");
    struct Entry {
        QByteArray name;
        QString stored; // the name column's value; empty: the file must fail by name
    } entries[] = {
        {"plain.bin", "plain"},
        {"line\nbreak.bin", "line\nbreak"},
        {"acc\xc3\xa9nt.bin", QString::fromUtf8("acc\xc3\xa9nt")},
        // Valid UTF-8 that begins as a byte-order mark does (which QString::fromUtf8 drops).
        {"\xef\xbb\xbf"
         "bom.bin",
         QChar(0xFEFF) + QString("bom")},
        {"bad\377\376name.bin", {}},
        {"sub/\xe9t\xe9.bin", {}}, // Latin-1 in a sub-folder
        {"sub/ok.bin", "ok"},
        {"d\xe9r/x.bin", {}}, // a sub-folder that cannot be named: its files fail as one item
    };
    ASSERT_EQ(::mkdir((QFile::encodeName(files) + "/d\xe9r").constData(), 0755), 0);
    for (const Entry &e : entries)
        ASSERT_TRUE(writeRawName(files, e.name, "bytes of " + e.name)) << e.name.constData();
    const QString task = writeTask(dir, "imp", "ilt", {}, "Import",
                                   {{"Table", "t"},
                                    {"LobField", "content"},
                                    {"NameField", "name"},
                                    {"LoadFolder", files},
                                    {"IncludeSubFolder", "1"}});
    const QString log = dir + "/run.log";
    const RunResult r = runTask(logon, task, log);
    const QString text = logLines(log).join('\n');
    EXPECT_EQ(r.exitCode, 2) << text.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    EXPECT_TRUE(isSummary(logLines(log).last(), 5, 3)) << text.toStdString();
    // The escaped names point the user at the right files.
    EXPECT_TRUE(text.contains(files + "/bad\\xFF\\xFEname.bin")) << text.toStdString();
    EXPECT_TRUE(text.contains(files + "/sub/\\xE9t\\xE9.bin")) << text.toStdString();
    EXPECT_TRUE(text.contains("The folder name \"" + files + "/d\\xE9r\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("is not valid UTF-8")) << text.toStdString();

    testenv::ScopedDatabase check(db);
    ASSERT_TRUE(check.db.open());
    QSqlQuery q(check.db);
    ASSERT_TRUE(q.exec("select name, content from t"));
    QMap<QString, QByteArray> stored;
    while (q.next())
        stored[q.value(0).toString()] = q.value(1).toByteArray();
    QMap<QString, QByteArray> expected;
    for (const Entry &e : entries)
        if (!e.stored.isEmpty())
            expected[e.stored] = "bytes of " + e.name;
    EXPECT_EQ(stored, expected);
}

// MariaDB, natively and through ODBC: a name column of a binary collation
// (utf8mb4_bin) gives the exported files the names as stored, not their
// UTF-8 bytes read one by one as Latin-1.
TEST(OddFileNames, BinaryCollationNamesComeBackAsStored)
{
    const LimitedMariaDbUser my;
    const QMap<QString, QByteArray> samples = {
        {QString::fromUtf8("caf\u00e9_\u65e5\u672c.bin"), "accents"},
        {"plain.bin", "plain"},
    };
    int ran = 0;
    for (Backend b : backends(my)) {
        if (!QString(b.label).contains("MariaDB"))
            continue;
        ++ran;
        b.nameType = "varchar(255) character set utf8mb4 collate utf8mb4_bin";
        const QMap<QString, QByteArray> got = roundTrip(b, b.binaryType, samples);
        EXPECT_EQ(got, samples) << b.label;
    }
    EXPECT_EQ(ran, 2);
}
