// Loading a script file as written: line ends and text kept exactly, a
// signature honoured, bytes that are not UTF-8 kept as themselves, text
// after a UTF-16 mark that is not UTF-16 refused.
#include "platform/Exceptions.h"
#include "platform/UText.h"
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

// Bytes that are not UTF-8 (a Latin-1 dump, binary values in a dump) stay
// themselves: the text gives back the file's bytes exactly, also where the
// file is read a piece at a time and a piece ends inside a character.
TEST(ScriptFile, BytesThatAreNotUtf8StayThemselves)
{
    QByteArray big(1 << 20, 'a');
    big[(1 << 20) - 1] = '\xE2'; // a character cut by the first piece's end ...
    big += QByteArray("\x82\xAC", 2) + "b\xE9\xFF\xC3" + QByteArray(100, 'c') + "\xF0\x9F\x98\x80\xED\xA0\x80\r";
    big += QByteArray(1 << 20, '\n') + "\xC3";
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"Latin-1 letters",
         "insert into t values ('Gr\xFC\xDF"
         "e');"},
        {"cut-off UTF-8 character at the end", "abc\xE2\x82"},
        {"every byte value but NUL",
         [] {
             QByteArray all;
             for (int b = 1; b < 256; ++b)
                 all += char(b);
             return all;
         }()},
        {"UTF-8 mark, then Latin-1",
         "\xEF\xBB\xBFGr\xFC\xDF"
         "e"},
        {"pieces cut inside characters", big},
    };
    for (const auto &c : cases) {
        const QString path = write(c.bytes);
        const QByteArray body = c.bytes.startsWith("\xEF\xBB\xBF") ? c.bytes.mid(3) : c.bytes;
        EXPECT_EQ(ScriptBytesOf(LoadScriptFromFile(path)).toHex().left(400), body.toHex().left(400)) << c.what;
        EXPECT_TRUE(ScriptBytesOf(LoadScriptFromFile(path)) == body) << c.what;
        TScriptFileReader reader(path);
        QString text;
        int pieces = 0;
        for (QString piece = reader.ReadPiece(); !piece.isEmpty(); piece = reader.ReadPiece(), ++pieces)
            text += piece;
        EXPECT_TRUE(text == ScriptTextOf(body)) << c.what;
        EXPECT_EQ(pieces > 1, body.size() > (1 << 20)) << c.what;
    }
}

// A NUL past the first piece is named with its line, counted over the
// pieces (a CR LF cut between two pieces counts once).
TEST(ScriptFile, NulInALaterPieceIsNamedWithItsLine)
{
    QByteArray bytes((1 << 20) - 1, 'a');
    bytes += "\r\nb\n";
    bytes[10] = '\r';
    bytes += QByteArray("x\0", 2);
    const QString path = write(bytes);
    try {
        TScriptFileReader reader(path);
        while (!reader.ReadPiece().isEmpty()) {}
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The script \"%1\" holds a NUL byte at line 4").arg(path));
    }
}
