// The stored font text: writing it, reading it back, and the tolerant reader
// that stops at the first error and keeps what it had set.
#include "gui/UFontUtil.h"
#include "support/UiTestMain.h"

#include <QtTest>

namespace {

// A known starting font that is not the default: underline is set, charset is 1 and the colour is
// the system window-text colour. Any field that a read leaves alone therefore shows up in
// describe's output.
TFontText startFont()
{
    TFontText f;
    f.Font = QFont(QStringLiteral("Tahoma"));
    f.Font.setPointSize(8);
    f.Font.setUnderline(true);
    f.Charset = 1;
    f.Color = clWindowText;
    return f;
}

// Flattens a font into charset|family|size|styles|colour so that a single string comparison covers
// every field. Styles appear as the letters B, I, U and S in that fixed order. A font with no
// point size shows its pixel size negated.
QString describe(const TFontText &f)
{
    QStringList styles;
    if (f.Font.bold())
        styles << "B";
    if (f.Font.italic())
        styles << "I";
    if (f.Font.underline())
        styles << "U";
    if (f.Font.strikeOut())
        styles << "S";
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(f.Charset)
        .arg(f.Font.family())
        .arg(f.Font.pointSize() > 0 ? f.Font.pointSize() : -f.Font.pixelSize())
        .arg(styles.join(QString()))
        .arg(ColorToString(f.Color));
}

} // namespace

class FontUtilTest : public QObject {
    Q_OBJECT
private slots:
    void write_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("strike");
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("color");
        QTest::addColumn<bool>("withColor");
        QTest::addColumn<QString>("text");
        // Colours are stored in blue-green-red order, so 0x0000FF is written as clRed (see
        // colours).
        QTest::newRow("bold italic red") << "Courier New" << 10 << true << true << false << 0 << 0x0000FF << true
                                         << "0, \"Courier New\", 10, [Bold|Italic], [clRed]";
        QTest::newRow("no styles") << "Arial" << 12 << false << false << false << 1 << 0 << true
                                   << "1, \"Arial\", 12, [], [clBlack]";
        QTest::newRow("system colour") << "Tahoma" << 8 << true << true << false << 1 << int(clWindowText) << true
                                       << "1, \"Tahoma\", 8, [Bold|Italic], [clWindowText]";
        // A colour with no name is written as $ followed by eight hex digits.
        QTest::newRow("no identifier") << "Tahoma" << 9 << false << false << true << 1 << 0x123456 << true
                                       << "1, \"Tahoma\", 9, [Strikeout], [$00123456]";
        // With withColor false, the colour bracket is left off entirely.
        QTest::newRow("without colour") << "Tahoma" << 9 << false << true << false << 204 << 0 << false
                                        << "204, \"Tahoma\", 9, [Italic]";
    }
    void write()
    {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, strike);
        QFETCH(int, charset);
        QFETCH(int, color);
        QFETCH(bool, withColor);
        QFETCH(QString, text);
        // Built from a fresh QFont, so underline stays off and none of these rows writes
        // Underline.
        TFontText f;
        f.Font = QFont(family);
        f.Font.setPointSize(size);
        f.Font.setBold(bold);
        f.Font.setItalic(italic);
        f.Font.setStrikeOut(strike);
        f.Charset = charset;
        f.Color = color;
        QCOMPARE(FontToString(f, withColor), text);
        // And back.
        TFontText read = startFont();
        StringToFont(text, read, withColor);
        QCOMPARE(FontToString(read, withColor), text);
    }

    void read_data()
    {
        // Start: 1 | Tahoma | 8 | underline | clWindowText.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("complete") << "0, \"Arial\", 12, [], [clBlack]"
                                  << "0|Arial|12||clBlack";
        QTest::newRow("all styles, hex colour") << "1, \"Arial\", 10, [Bold|Italic|Underline|Strikeout], [$000000FF]"
                                                << "1|Arial|10|BIUS|clRed";
        // A plain decimal colour is accepted too: 255 reads as clRed.
        QTest::newRow("decimal colour") << "1, \"Arial\", 10, [Bold], [255]"
                                        << "1|Arial|10|B|clRed";
        QTest::newRow("identifier in any case") << "1, \"Arial\", 10, [], [CLRED]"
                                                << "1|Arial|10||clRed";
        // A bad size stops the reader at that point. The charset and family already read are kept,
        // while size, styles and colour stay as they were in startFont.
        QTest::newRow("size not a number") << "2, \"Arial\", big, [Bold], [clRed]"
                                           << "2|Arial|8|U|clWindowText";
        // A bad charset stops the reader at once, so every field keeps its startFont value.
        QTest::newRow("charset not a number") << "x, \"Arial\", 10, [Bold], [clRed]"
                                              << "1|Tahoma|8|U|clWindowText";
        // Only the colour is wrong here, yet Bold is not applied and the underline is kept. When
        // colours are read, the styles are set only once a valid colour follows.
        QTest::newRow("unknown colour keeps styles") << "0, \"Arial\", 10, [Bold], [clNoSuch]"
                                                     << "0|Arial|10|U|clWindowText";
        QTest::newRow("no colour part") << "0, \"Arial\", 10, [Bold]"
                                        << "0|Arial|10|U|clWindowText";
        // A trailing comma is enough for the charset to be taken.
        QTest::newRow("only a charset") << "3,"
                                        << "3|Tahoma|8|U|clWindowText";
        // Without a comma nothing is read, not even the charset.
        QTest::newRow("no comma") << "3"
                                  << "1|Tahoma|8|U|clWindowText";
        QTest::newRow("empty") << ""
                               << "1|Tahoma|8|U|clWindowText";
        // An unknown style name is skipped and the known ones still apply, which also clears the
        // starting underline.
        QTest::newRow("unknown style names ignored") << "0, \"Arial\", 10, [Heavy|Italic], [clRed]"
                                                     << "0|Arial|10|I|clRed";
    }
    void read()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TFontText f = startFont();
        StringToFont(text, f, true);
        QCOMPARE(describe(f), expected);
    }

    // With withColor false the styles bracket is the last part, so it is applied with no colour
    // after it. Compare the "no colour part" row, which reads with colours and keeps U.
    void readWithoutColourKeepsStyles()
    {
        TFontText f = startFont();
        StringToFont("0, \"Arial\", 10, [Bold|Italic]", f, false);
        QCOMPARE(describe(f), QStringLiteral("0|Arial|10|BI|clWindowText"));
    }

    // StringToColor returns false for a plain word or for empty text. A hex value that matches a
    // named colour converts back to that name.
    void colours()
    {
        TColor c = 0;
        QVERIFY(StringToColor("$00C0DCC0", &c));
        QCOMPARE(ColorToString(c), QStringLiteral("clMoneyGreen"));
        QVERIFY(!StringToColor("red", &c));
        QVERIFY(!StringToColor("", &c));
        QCOMPARE(ToQColor(0x0000FF), QColor(255, 0, 0)); // blue-green-red order
        QCOMPARE(ToQColor(0xFF0000), QColor(0, 0, 255));
    }
};

QV_UI_TEST_MAIN(FontUtilTest)
#include "fontutil_test.moc"
