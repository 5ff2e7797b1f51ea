// Text files through the text LOB column of every database kind and back:
// the exported file must hold the imported bytes (a UTF-8 byte-order mark,
// CR LF, non-ASCII letters); a file the column cannot hold as text must fail
// with a message and never be stored changed.
#include "blackbox/Roundtrip.h"
#include "support/QtPrinters.h"

#include <QStringEncoder>

using namespace blackbox;
using namespace cmdline;

TEST(TextRoundTrip, EveryDatabaseKindGivesTheSameBytes)
{
    const LimitedMariaDbUser my;
    const QMap<QString, QByteArray> samples = {
        {"mark.bin", "\xef\xbb\xbfwith mark\r\n"},
        {"plain.bin", "plain\nline two\r\nline three"},
        {"letters.bin",
         "Gr\xc3\xbc\xc3\x9f"
         "e caf\xc3\xa9"}, // also in a DBF code page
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

// A text column holds text, not bytes: a UTF-16 file with its byte-order
// mark (either order) is stored as its letters and comes back as UTF-8
// without the mark. A binary column keeps the same files byte for byte.
TEST(TextRoundTrip, Utf16FileIsStoredAsItsText)
{
    const LimitedMariaDbUser my;
    const QString text = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                           "e caf\xc3\xa9\r\nline two");
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const QMap<QString, QByteArray> samples = {
        {"le.bin", QByteArray("\xff\xfe") + QByteArray(le(text))},
        {"be.bin", QByteArray("\xfe\xff") + QByteArray(be(text))},
    };
    for (const Backend &b : backends(my)) {
        const QMap<QString, QByteArray> asText = roundTrip(b, b.textType, samples);
        EXPECT_EQ(asText.keys(), samples.keys()) << b.label;
        for (const QString &name : samples.keys())
            EXPECT_EQ(asText.value(name).toHex().toStdString(), text.toUtf8().toHex().toStdString())
                << b.label << " " << name.toStdString();
        if (b.binaryType == b.textType)
            continue; // DBF: one memo type for both
        EXPECT_EQ(roundTrip(b, b.binaryType, samples), samples) << b.label;
    }
}

// Files that begin with a UTF-16 mark but are not UTF-16 text (an odd byte
// count, a lone surrogate) fail on every kind, SQLite and DBF included, each
// with its name and a message in the log and exit code 2; never stored as an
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
        ASSERT_EQ(runSql(logon, dir,
                         QStringLiteral("create table %1 (name %2, content %3)").arg(table, b.nameType, b.textType),
                         log)
                      .exitCode,
                  0)
            << b.label;
        const QString imp = dir + "/imp.ilt";
        writeIni(imp, {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name"});
        QFile::remove(log);
        const RunResult r = runTask(logon, imp, log);
        const QStringList lines = logLines(log);

        const QString exp = dir + "/exp.elt";
        writeIni(exp,
                 {"[Export]", "Table=" + table, "LobField=content", "NameField=name", "ExtType=1", "Ext=bin",
                  "UnloadFolder=" + out});
        runTask(logon, exp, dir + "/exp.log");
        const QMap<QString, QByteArray> got = fileTree(out);
        EXPECT_EQ(got.keys(), QStringList{"good.bin"}) << b.label << "\n" << lines.join('\n').toStdString();
        EXPECT_EQ(got.value("good.bin"), QByteArray("A")) << b.label;
        for (const QString name : {"odd.bin", "lone.bin"}) {
            const qsizetype at = lines.indexOf(files + "/" + name);
            ASSERT_GE(at, 0) << b.label << " " << name.toStdString() << " not reported\n"
                             << lines.join('\n').toStdString();
            EXPECT_TRUE(lines.value(at + 1).contains("not valid UTF-16 text"))
                << b.label << " " << lines.value(at + 1).toStdString();
        }
        EXPECT_EQ(r.exitCode, 2) << b.label;
        EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 1, 2)) << b.label << "\n"
                                                                       << lines.join('\n').toStdString();
        if (b.dropTable)
            runSql(logon, dir, "drop table " + table, dir + "/drop.log");
    }
}
