// Text files through the text LOB column of every database kind and back:
// the exported file must hold the imported bytes (a UTF-8 byte-order mark,
// CR LF, non-ASCII letters); a file the column cannot hold as text must fail
// with a message and never be stored changed.
#include "blackbox/Roundtrip.h"

using namespace blackbox;
using namespace cmdline;

TEST(TextRoundTrip, EveryDatabaseKindGivesTheSameBytes)
{
    const LimitedMariaDbUser my;
    const QMap<QString, QByteArray> samples = {
        {"mark.bin", "\xef\xbb\xbfwith mark\r\n"},
        {"plain.bin", "plain\nline two\r\nline three"},
        {"letters.bin", "Gr\xc3\xbc\xc3\x9f" "e caf\xc3\xa9"},  // also in a DBF code page
        {"empty.bin", QByteArray()},
    };
    for (const Backend &b : backends(my)) {
        const QMap<QString, QByteArray> got = roundTrip(b, b.textType, samples);
        EXPECT_EQ(got.keys(), samples.keys()) << b.label;
        for (auto it = samples.begin(); it != samples.end(); ++it)
            EXPECT_EQ(got.value(it.key()).toHex().toStdString(), it.value().toHex().toStdString())
                << b.label << " " << it.key().toStdString();
    }
}

// Files that begin with a UTF-16 mark but are not UTF-16 text (an odd byte
// count, a lone surrogate): stored unchanged where the column keeps any bytes
// (SQLite, DBF), otherwise the file fails with a message; never stored as an
// empty text or a question mark with the run reported as a success.
TEST(TextRoundTrip, BrokenUtf16IsNeverStoredChanged)
{
    const LimitedMariaDbUser my;
    const QMap<QString, QByteArray> samples = {
        {"odd.bin", QByteArray("\xff\xfe\x41\x00\x42", 5)},
        {"lone.bin", QByteArray("\xff\xfe\x00\xd8", 4)},
        {"good.bin", QByteArray("\xff\xfe\x41\x00", 4)},
    };
    for (const Backend &b : backends(my)) {
        const QString dir = testenv::makeTempDir("u16");
        const QString files = dir + "/files", out = dir + "/out", log = dir + "/run.log";
        for (auto it = samples.begin(); it != samples.end(); ++it)
            writeFile(files + "/" + it.key(), it.value());
        QDir().mkpath(out);
        const QString table = testenv::uniqueName("qvu16");
        const QStringList logon = b.logon();
        ASSERT_EQ(runSql(logon, dir, QStringLiteral("create table %1 (name %2, content %3)").arg(table, b.nameType, b.textType), log).exitCode, 0)
            << b.label;
        const QString imp = dir + "/imp.ilt";
        writeIni(imp, {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name"});
        QFile::remove(log);
        const RunResult r = runTask(logon, imp, log);
        const QStringList lines = logLines(log);

        const QString exp = dir + "/exp.elt";
        writeIni(exp, {"[Export]", "Table=" + table, "LobField=content", "NameField=name", "ExtType=1", "Ext=bin",
                       "UnloadFolder=" + out});
        runTask(logon, exp, dir + "/exp.log");
        const QMap<QString, QByteArray> got = fileTree(out);
        for (const QString name : {"odd.bin", "lone.bin"}) {
            if (got.contains(name))
                EXPECT_EQ(got.value(name).toHex().toStdString(), samples.value(name).toHex().toStdString())
                    << b.label << " " << name.toStdString() << " stored changed; log:\n" << lines.join('\n').toStdString();
            else
                EXPECT_TRUE(lines.contains(files + "/" + name)) << b.label << " " << name.toStdString() << " neither stored nor reported";
        }
        EXPECT_EQ(got.value("good.bin"), QByteArray("A")) << b.label;
        EXPECT_EQ(r.exitCode, got.size() == samples.size() ? 0 : 2) << b.label;
        if (b.dropTable)
            runSql(logon, dir, "drop table " + table, dir + "/drop.log");
    }
}
