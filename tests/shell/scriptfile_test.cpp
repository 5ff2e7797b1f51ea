// Loading a script file as written: line ends and text kept exactly, a
// signature honoured, bytes that are not text in their encoding refused.
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {
QString write(const QByteArray &bytes)
{
    static int n = 0;
    const QString path = testenv::makeTempDir(QStringLiteral("script")) + QStringLiteral("/s%1.sql").arg(++n);
    testenv::writeFile(path, bytes);
    return path;
}
}

TEST(ScriptFile, TextComesBackAsWritten)
{
    const QString letters = QString::fromUtf8("'Grüße €\n\r\nx'");
    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"LF kept", "a\nb", "a\nb"},
        {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"lone CR kept", "a\rb", "a\rb"},
        {"UTF-8", letters.toUtf8(), letters},
        {"UTF-8 mark removed", "\xEF\xBB\xBF" + letters.toUtf8(), letters},
        {"a second mark stays text", "\xEF\xBB\xBF\xEF\xBB\xBFx", QString(QChar(0xFEFF)) + "x"},
        {"UTF-16 LE",
         QByteArray("\xFF\xFE"
                    "a\0\n\0\xAC\x20",
                    8),
         QString::fromUtf8("a\n€")},
        {"UTF-16 BE", QByteArray("\xFE\xFF\0a\0\n\x20\xAC", 8), QString::fromUtf8("a\n€")},
        {"empty file", QByteArray(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoadScriptFromFile(write(c.bytes)), c.text) << c.what;
}

TEST(ScriptFile, BytesThatAreNotTextAreRefused)
{
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"Latin-1 letters",
         "insert into t values ('Gr\xFC\xDF"
         "e');"},
        {"cut-off UTF-8 character at the end", "abc\xE2\x82"},
        {"UTF-16 with an odd byte count",
         QByteArray("\xFF\xFE"
                    "a\0b",
                    5)},
        {"UTF-16 lone surrogate", QByteArray("\xFF\xFE\x00\xD8", 4)},
    };
    for (const auto &c : cases) {
        const QString path = write(c.bytes);
        try {
            LoadScriptFromFile(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.message().contains(path)) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("not valid")) << c.what << ": " << e.message().toStdString();
        }
    }
    EXPECT_THROW(LoadScriptFromFile(testenv::makeTempDir(QStringLiteral("script")) + "/none.sql"), EInOutError);
}

// A NUL would end the script's text inside the database client: the file is
// refused as a whole, naming the line that holds it.
TEST(ScriptFile, NulIsRefusedWithItsLine)
{
    const struct {
        const char *what;
        QByteArray bytes;
        const char *where;
    } cases[] = {
        {"UTF-8, first line", QByteArray("\0select 1;", 10), "NUL byte at line 1"},
        {"UTF-8 after LF lines", QByteArray("select 1;\nselect 2;\nselect '\0';\n", 31), "NUL byte at line 3"},
        {"CR LF and lone CR count once each", QByteArray("a\r\nb\rc\r\n\0", 9), "NUL byte at line 4"},
        {"UTF-16 LE",
         QByteArray("\xFF\xFE"
                    "a\0\n\0\0\0",
                    8),
         "NUL character at line 2"},
    };
    for (const auto &c : cases) {
        const QString path = write(c.bytes);
        try {
            LoadScriptFromFile(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("The script \"%1\" holds a %2").arg(path, QLatin1String(c.where)))
                << c.what;
        }
    }
}
