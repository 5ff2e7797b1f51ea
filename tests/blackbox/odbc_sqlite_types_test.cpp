// Through the SQLite ODBC data source, a column declared with a binary type
// name the driver does not know (longblob, bytea, binary(n)) holds bytes as
// the program's own SQLite connection would: files go in byte for byte and
// come back so, and a value another tool stored as bytes comes back as those
// bytes. Text columns keep their text. The stored values are read over a
// connection of the test's own to the same SQLite file.
#include "blackbox/Roundtrip.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

using namespace blackbox;
using namespace cmdline;

namespace {

struct DeclaredType {
    const char *declared;
    bool binary; // holds bytes; else text
};

}

TEST(OdbcSqliteTypes, DeclaredBinaryColumnsKeepBytesAndTextColumnsKeepText)
{
    const DeclaredType types[] = {
        {"text", false},      {"clob", false},    {"longtext", false}, {"blob", true},       {"longblob", true},
        {"mediumblob", true}, {"tinyblob", true}, {"bytea", true},     {"binary(16)", true}, {"varbinary(300)", true},
    };
    const QByteArray text = "Gr\xc3\xbc\xc3\x9f"
                            "e caf\xc3\xa9\r\nX'00FF10'\n";
    const QByteArray otherBytes("\x00\xff\x10", 3);
    const QStringList logon = testenv::odbcLogon(testenv::odbcSqliteDsn());
    testenv::ScopedDatabase check(testenv::serversDir() + "/odbc_sqlite.db");
    ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();

    for (const DeclaredType &t : types) {
        SCOPED_TRACE(t.declared);
        const QString dir = testenv::makeTempDir("ost");
        const QString files = dir + "/files", out = dir + "/out", log = dir + "/run.log";
        // "X'41'" is how the driver hands out bytes: as a file's content it stays itself.
        QMap<QString, QByteArray> samples = {
            {"text.bin", text}, {"empty.bin", QByteArray()}, {"hex form.bin", QByteArray("X'41'")}};
        if (t.binary)
            samples.insert("all bytes.bin", testenv::everyByte());
        else
            writeFile(files + "/all bytes.bin", testenv::everyByte()); // no text: refused
        writeSamples(files, samples);
        QDir().mkpath(out);
        const QString table = testenv::uniqueName("qvost");

        // A value stored by another tool: bytes in a binary column, text in a text one.
        QSqlQuery q(check.db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (name varchar(200), content %2)").arg(table, t.declared)))
            << q.lastError().text().toStdString();
        q.prepare(QStringLiteral("insert into %1 values ('other', ?)").arg(table));
        q.addBindValue(t.binary ? QVariant(otherBytes) : QVariant(QStringLiteral("other text")));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        q.finish();

        RunResult r = runTask(logon, writeImportTask(dir, table, files), log);
        QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, t.binary ? 0 : 2) << lines.join('\n').toStdString();

        QFile::remove(log);
        r = runTask(logon, writeExportTask(dir, table, out), log);
        lines = logLines(log);
        EXPECT_EQ(r.exitCode, 0) << lines.join('\n').toStdString();

        QMap<QString, QByteArray> want = samples;
        want.insert("other.bin", t.binary ? otherBytes : QByteArray("other text"));
        const QMap<QString, QByteArray> got = fileTree(out);
        EXPECT_EQ(got.keys(), want.keys());
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_EQ(got.value(it.key()).toHex().toStdString(), it.value().toHex().toStdString())
                << it.key().toStdString();

        // Stored as the file's bytes: a blob in a binary column, text in a text one.
        ASSERT_TRUE(
            q.exec(QStringLiteral("select name, typeof(content), hex(cast(content as blob)) from %1").arg(table)))
            << q.lastError().text().toStdString();
        QMap<QString, QString> stored;
        while (q.next()) {
            const QString name = q.value(0).toString() + ".bin";
            stored.insert(name, q.value(1).toString() + " " + q.value(2).toString());
        }
        q.finish();
        QMap<QString, QString> storedWant;
        for (auto it = want.begin(); it != want.end(); ++it)
            storedWant.insert(it.key(),
                              QStringLiteral("%1 %2").arg(t.binary ? "blob" : "text",
                                                          QString::fromLatin1(it.value().toHex().toUpper())));
        EXPECT_EQ(stored, storedWant);
        EXPECT_TRUE(q.exec("drop table " + table)) << q.lastError().text().toStdString();
    }
}

// The driver hands text out as C strings: a text value holding a NUL
// character (imported through the same data source, or stored by another
// tool) or bytes that are not UTF-8 would come out changed. Such a row fails
// with a message and leaves no file; the others are written whole, in a text
// column and in a binary one.
TEST(OdbcSqliteTypes, ExportNeverWritesACutTextValue)
{
    const QStringList logon = testenv::odbcLogon(testenv::odbcSqliteDsn());
    testenv::ScopedDatabase check(testenv::serversDir() + "/odbc_sqlite.db");
    ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
    const struct {
        const char *name;
        QByteArray stored;
        bool wholeAsText, wholeAsBytes; // through a text column, a binary one
    } values[] = {
        {"plain", "plain \xc3\xa9 text", true, true},
        {"empty", "", true, true},
        {"inner nul", QByteArray("a\0b", 3), false, false},
        {"only nul", QByteArray("\0", 1), false, false},
        {"not utf8", "ab\xff\x63", false, true},
    };
    for (const char *declared : {"text", "blob"}) {
        SCOPED_TRACE(declared);
        const QString dir = testenv::makeTempDir("ostcut"), out = dir + "/out", log = dir + "/run.log";
        QDir().mkpath(out);
        const QString table = testenv::uniqueName("qvostcut");
        QSqlQuery q(check.db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (name varchar(200), content %2)").arg(table, declared)))
            << q.lastError().text().toStdString();
        for (const auto &v : values)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 values ('%2', cast(x'%3' as text))")
                                   .arg(table, v.name, QString::fromLatin1(v.stored.toHex()))))
                << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("insert into %1 values ('null', null)").arg(table)));
        q.finish();

        const QString exp = dir + "/exp.elt";
        writeIni(exp,
                 {"[Export]", "Table=" + table, "Where=1=1 order by rowid", "LobField=content", "NameField=name",
                  "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
        const RunResult r = runTask(logon, exp, log);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_EQ(r.exitCode, 2) << shown;
        const int cut = declared == QLatin1String("text") ? 3 : 2;
        QMap<QString, QByteArray> want{{"null.bin", QByteArray()}};
        int serial = 0;
        for (const auto &v : values) {
            ++serial;
            if (declared == QLatin1String("text") ? v.wholeAsText : v.wholeAsBytes) {
                want.insert(QString::fromLatin1(v.name) + ".bin", v.stored);
                continue;
            }
            const qsizetype at = lines.indexOf("Serial: " + QString::number(serial));
            ASSERT_GE(at, 0) << v.name << " not reported\n" << shown;
            EXPECT_TRUE(lines.value(at + 1).contains(
                QStringLiteral("of the text value's %1 stored bytes").arg(v.stored.size())))
                << lines.value(at + 1).toStdString();
        }
        EXPECT_EQ(fileTree(out), want) << shown;
        EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), 6 - cut, cut)) << shown;
        EXPECT_TRUE(q.exec("drop table " + table)) << q.lastError().text().toStdString();
    }
}
