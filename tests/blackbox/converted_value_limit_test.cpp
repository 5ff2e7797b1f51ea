// The server's value limit holds for the bytes a statement sends, not for
// the file: into a text column a UTF-16 file goes as UTF-8, which can be up
// to half as large again (most CJK letters) or half as small (ASCII). A file
// whose text is over MariaDB's max_allowed_packet is refused alone, naming
// both sizes; sent, it would end the connection and the open batch with it.
// Through ODBC the limit is asked of the server too. The server here is one
// of the test's own, with a limit of 1 MiB, so the shared one keeps its own.
#include "blackbox/Backends.h"
#include "support/PrivateMariaDb.h"

#include <QRegularExpression>

using namespace blackbox;
using namespace cmdline;

namespace {

// A UTF-16LE text file with its byte-order mark: count times the letter.
QByteArray Utf16Text(char16_t letter, qsizetype count)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + 2 * count);
    for (qsizetype i = 0; i < count; ++i)
        bytes.append(char(letter & 0xFF)).append(char(letter >> 8));
    return bytes;
}

}

TEST(ConvertedValueLimit, TheLimitHoldsForTheBytesSentNotForTheFile)
{
    const qint64 limit = 1 << 20;
    testenv::PrivateMariaDb my({"--max-allowed-packet=" + QString::number(limit)});
    ASSERT_TRUE(my.failure().isEmpty()) << my.failure().toStdString();
    const QString dir = testenv::makeTempDir("convlimit"), files = dir + "/files";
    writeFile(files + "/a.txt", "first");
    // 800,002 bytes of UTF-16, 1,200,000 as UTF-8: over the limit once converted.
    const QByteArray cjk = Utf16Text(u'\u4E2D', 400000);
    writeFile(files + "/m16.txt", cjk);
    // 1,400,002 bytes of UTF-16, 700,000 as UTF-8: within it.
    writeFile(files + "/u16.txt", Utf16Text(u'a', 700000));
    // UTF-8 text goes as it stands: over the limit.
    writeFile(files + "/big.txt", QByteArray(limit + 200000, 'b'));
    writeFile(files + "/z.txt", "last");

    for (const auto &[what, logon] : {std::pair{"MariaDB", my.logon()}, std::pair{"ODBC MariaDB", my.odbcLogon()}}) {
        SCOPED_TRACE(what);
        const QString table = testenv::uniqueName("qvconv"), log = dir + "/" + testenv::uniqueName("run") + ".log";
        testenv::ScopedDatabase check("QMYSQL", my.server());
        ASSERT_TRUE(check.db.open()) << check.db.lastError().text().toStdString();
        QSqlQuery q(check.db);
        ASSERT_TRUE(q.exec("create table " + table + " (name varchar(40), content longtext character set utf8mb4)"))
            << q.lastError().text().toStdString();
        const QString task =
            writeTask(dir, "imp", "ilt", {}, "Import",
                      {{"Table", table}, {"LobField", "content"}, {"NameField", "name"}, {"LoadFolder", files}});
        const RunResult r = runTask(logon, task, log);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_FALSE(r.crashed) << shown;
        EXPECT_EQ(r.exitCode, 2) << shown;
        const QString limitText = "the server's max_allowed_packet is " + QString::number(limit) + " bytes";
        const auto refusals = [&](const QString &file, const QString &sizes) {
            return lines
                .filter(QRegularExpression("^The file \"" + QRegularExpression::escape(files + "/" + file) + "\" \\("
                                           + QRegularExpression::escape(sizes)
                                           + "\\) is too large to be stored in one statement: "
                                           + QRegularExpression::escape(limitText) + "; it is not stored\\.$"))
                .size();
        };
        EXPECT_EQ(refusals("m16.txt", "800002 bytes, 1200000 bytes as UTF-8 text"), 1) << shown;
        EXPECT_EQ(refusals("big.txt", QString::number(limit + 200000) + " bytes"), 1) << shown;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(isSummary(lines.last(), 3, 2)) << shown;
        QStringList stored;
        ASSERT_TRUE(q.exec("select name, char_length(content) from " + table + " order by name"))
            << q.lastError().text().toStdString();
        while (q.next())
            stored << q.value(0).toString() + "=" + q.value(1).toString();
        EXPECT_EQ(stored, (QStringList{"a=5", "u16=700000", "z=4"})) << shown;
        q.exec("drop table " + table);
    }
}
