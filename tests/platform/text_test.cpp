// UTF-8 validity in one place, whatever the locale, and how a file's bytes
// go into a text column.
#include "platform/Exceptions.h"
#include "platform/UText.h"

#include <gtest/gtest.h>

#include "support/Property.h"

#include <QStringEncoder>
#include <vector>

TEST(Text, Utf8Validity)
{
    // A character across the 64 KiB slice the check reads in, at each offset.
    const QByteArray euro = "\xE2\x82\xAC";
    const struct {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {QByteArray(), true},
        {"plain", true},
        {"\xEF\xBB\xBFmarked", true},
        {"caf\xC3\xA9", true},
        {"caf\xE9", false},            // Latin-1
        {"cut \xE2\x82", false},       // a character cut at the end
        {"\xC0\xAF", false},           // an overlong form
        {"\xED\xA0\x80", false},       // a surrogate
        {QByteArray("a\0b", 3), true}, // NUL is a character
        {QByteArray(65535, 'a') + euro, true},
        {QByteArray(65534, 'a') + euro + "b", true},
        {QByteArray(65533, 'a') + euro + "b", true},
        {QByteArray(65534, 'a') + euro.left(2), false},
        {QByteArray(70000, 'a') + "\xFF" + QByteArray(70000, 'a'), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidUtf8Text(c.bytes), c.valid)
            << c.bytes.left(20).toHex().toStdString() << " size " << c.bytes.size();
}

TEST(Text, BytesInATextColumn)
{
    const struct {
        QByteArray bytes;
        TColumnText kind;
        QString text;
    } cases[] = {
        {"caf\xC3\xA9", TColumnText::Utf8, QStringLiteral("caf\u00E9")},
        {"\xEF\xBB\xBFmark", TColumnText::Utf8, QStringLiteral("\uFEFFmark")}, // the mark stays
        {QByteArray(), TColumnText::Utf8, QStringLiteral("")},
        {QByteArray("\xFF\xFE"
                    "a\0",
                    4),
         TColumnText::Utf16, QStringLiteral("a")},
        {QByteArray("\xFE\xFF\0a", 4), TColumnText::Utf16, QStringLiteral("a")},
        {QByteArray("\xFF\xFE", 2), TColumnText::Utf16, QStringLiteral("")},
        // After the mark, U+FEFF and U+FFFE are letters of the text, not another mark.
        {QByteArray("\xFF\xFE\xFF\xFE"
                    "a\0",
                    6),
         TColumnText::Utf16, QStringLiteral("\uFEFFa")},
        {QByteArray("\xFE\xFF\xFF\xFE", 4), TColumnText::Utf16, QString(QChar(0xFFFE))},
        {"caf\xE9", TColumnText::None, QString()},
    };
    for (const auto &c : cases) {
        const TColumnText kind = ColumnTextOf(c.bytes, QStringLiteral("file"));
        EXPECT_EQ(kind, c.kind) << c.bytes.toHex().toStdString();
        if (kind != TColumnText::None) {
            EXPECT_EQ(DecodeColumnText(c.bytes, kind), c.text) << c.bytes.toHex().toStdString();
            EXPECT_FALSE(DecodeColumnText(c.bytes, kind).isNull());
        }
    }
    // Claims UTF-16 and is not: an odd byte count, a lone surrogate.
    for (const QByteArray &bad : {QByteArray("\xFF\xFE"
                                             "a",
                                             3),
                                  QByteArray("\xFF\xFE\x00\xD8", 4)}) {
        try {
            ColumnTextOf(bad, QStringLiteral("value"), QStringLiteral(", so it is refused"));
            ADD_FAILURE() << "no error for " << bad.toHex().toStdString();
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(),
                      "The value begins with a UTF-16 byte-order mark but is not valid UTF-16 text (odd "
                      "byte count or broken surrogate pair); it is not valid UTF-8 or UTF-16 text, so "
                      "it is refused");
        }
    }
}

// A script's bytes as text give back the same bytes, whatever they are:
// UTF-8 reads as UTF-8 (a mark included), every other byte stands for
// itself, and a piece cut where WholeUtf8Prefix says reads the same.
TEST(Text, GeneratedScriptBytesComeBackExactly)
{
    QV_CHECK_PROPERTY(3, [] {
        // Bytes drawn mostly from UTF-8 characters and their parts.
        const auto parts = *rc::gen::container<std::vector<std::string>>(
            rc::gen::oneOf(rc::gen::container<std::string>(rc::gen::arbitrary<char>()),
                           rc::gen::element<std::string>("\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",
                                                         "\xED\xA0\x80", "\xC0\xAF", "\xE2\x82", "\xF4\x90\x80\x80",
                                                         "\xDC", "a", "\r\n")));
        QByteArray bytes;
        for (const std::string &p : parts)
            bytes += QByteArray::fromStdString(p);
        const QString text = ScriptTextOf(bytes);
        RC_ASSERT(ScriptBytesOf(text) == bytes);
        RC_ASSERT((FirstRawScriptByte(text) < 0) == IsValidUtf8Text(bytes));
        const qsizetype cut = *rc::gen::inRange<qsizetype>(0, bytes.size() + 1);
        const qsizetype whole = WholeUtf8Prefix(bytes.left(cut));
        RC_ASSERT(whole <= cut && cut - whole <= 3);
        RC_ASSERT(ScriptTextOf(bytes.left(whole)) + ScriptTextOf(bytes.mid(whole)) == text);
    });
}

// Any text saved with any byte-order mark reads back as it was written (a
// U+FEFF at its start stays a letter), and the same bytes cut inside their
// last character are never called valid.
TEST(Text, GeneratedMarkedTextReadsBackAsWritten)
{
    QV_CHECK_PROPERTY(3, [] {
        static const std::vector<QStringConverter::Encoding> kEncodings = {
            QStringConverter::Utf8, QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE,
            QStringConverter::Utf32BE};
        const QStringConverter::Encoding enc = *rc::gen::elementOf(kEncodings);
        // Letters from every plane, the mark's own letter and NUL among them.
        const auto codes = *rc::gen::container<std::vector<uint32_t>>(
            rc::gen::oneOf(rc::gen::element<uint32_t>(0xFEFF, 0xFFFE, 0, 0x0D), rc::gen::inRange<uint32_t>(1, 0xD800),
                           rc::gen::inRange<uint32_t>(0xE000, 0x110000)));
        // FF FE 00 00 is UTF-32's mark: a UTF-16LE text cannot begin with NUL.
        RC_PRE(!(enc == QStringConverter::Utf16LE && !codes.empty() && codes.front() == 0));
        QString text; // fromUcs4 would take a leading U+FEFF for a mark
        for (const uint32_t c : codes) {
            if (QChar::requiresSurrogates(c)) {
                const QChar pair[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
                text.append(pair, 2);
            } else {
                text += QChar(char16_t(c));
            }
        }
        // The mark is U+FEFF in the text's own encoding.
        QStringEncoder encode(enc, QStringEncoder::Flag::Stateless);
        const QByteArray bytes = encode(QChar(0xFEFF) + text);
        const std::optional<TByteOrderMark> mark = ByteOrderMarkOf(bytes);
        RC_ASSERT(mark.has_value());
        RC_ASSERT(mark->encoding == enc);
        bool valid = false;
        RC_ASSERT(DecodeAfterMark(bytes, *mark, &valid) == text);
        RC_ASSERT(valid);
        if (!text.isEmpty() && (enc != QStringConverter::Utf8 || codes.back() > 0x7F)) {
            DecodeAfterMark(bytes.chopped(1), *mark, &valid);
            RC_ASSERT(!valid);
        }
    });
}
