// The code pages of DBF tables: what the system's converters give, with the
// ASCII bytes left as they are and a lossy conversion always told.
#include "platform/dbf/DbfCodePage.h"

#include <gtest/gtest.h>

using dbf::CodePage;

// Every byte below 0x80 is its ASCII letter in a DOS or Windows code page,
// also 1A, 1C and 7F, which ICU's IBM tables trade; and back.
TEST(DbfCodePage, AsciiBytesAreThemselves)
{
    QByteArray ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii.append(char(b));
    for (const char *name : {"IBM437", "IBM850", "IBM852", "IBM866", "Shift_JIS", "windows-1252", "GBK"}) {
        const CodePage page{QString::fromLatin1(name)};
        ASSERT_TRUE(page.missing().isEmpty()) << name;
        bool ok = false;
        const QString text = page.decode(ascii, &ok);
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(text, QString::fromLatin1(ascii)) << name;
        EXPECT_EQ(page.encode(text, &ok), ascii) << name;
        EXPECT_TRUE(ok) << name;
    }
}

// A letter the code page lacks, or bytes that are no text of it, are told
// every time, also after a conversion that failed (Qt's own error flag
// outlives resetState() on some converters and is never set on others).
TEST(DbfCodePage, LossIsToldEveryTime)
{
    const CodePage cp1252(QStringLiteral("windows-1252")), sjis(QStringLiteral("Shift_JIS"));
    for (int round = 0; round < 2; ++round) {
        bool ok = true;
        cp1252.encode(QStringLiteral("\u65e5"), &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(cp1252.encode(QStringLiteral("caf\u00e9"), &ok), QByteArray("caf\xE9"));
        EXPECT_TRUE(ok);
        sjis.decode(QByteArray("ab\x81", 3), &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(sjis.decode(QByteArray("\x93\xfa"), &ok), QStringLiteral("\u65e5"));
        EXPECT_TRUE(ok);
    }
    // A name without a converter: Latin-1, and the name kept to refuse writes with.
    const CodePage none(QStringLiteral("no-such-code-page"));
    EXPECT_EQ(none.missing(), QStringLiteral("no-such-code-page"));
    EXPECT_TRUE(none.name().isEmpty());
    bool ok = false;
    EXPECT_EQ(none.decode(QByteArray("\xE9"), &ok), QStringLiteral("\u00e9"));
    EXPECT_TRUE(ok);
    none.encode(QStringLiteral("\u0141"), &ok);
    EXPECT_FALSE(ok);
}
