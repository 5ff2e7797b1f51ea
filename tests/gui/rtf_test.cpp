/*
 * Tests the RTF reader and writer against a QTextDocument. Each case is read into a document and
 * flattened by Describe into one line of alignment, text and per-fragment attributes, which the
 * rows compare. Other cases check the list of unshown content the reader fills, the limits that
 * stop reading early and report a cut, pictures embedded as PNG or JPEG made by Encoded from the
 * 8x5 Sample image, read-write-read round trips, and thousands of randomly damaged copies of one
 * document. Describe is the shared yardstick, so a change in what it prints changes every expected
 * string.
 */
#include "gui/URtfReader.h"
#include "gui/URtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

namespace {

// One line per document: blocks joined by " / ", each "C:" / "R:" / "J:" for
// its alignment, fragments joined by "|", each its text and its attributes.
QString Describe(const QTextDocument &doc, bool fonts = true)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Alignment is tested as bits, centre first, then justify, then right. A left or unset
        // alignment prints no prefix, so left paragraphs show bare text.
        const Qt::Alignment a = b.blockFormat().alignment();
        QString text = (a & Qt::AlignHCenter) ? "C:" : (a & Qt::AlignJustify) ? "J:" : (a & Qt::AlignRight) ? "R:" : "";
        QStringList frags;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QStringList attrs;
            // An image fragment prints the decoded resource's size and then the shown size, which
            // falls back to the decoded size where the format sets no width or height. For
            // example, a PNG with no goal size gives img 8x5 8x5.
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
                frags << QStringLiteral("img %1x%2 %3x%4")
                             .arg(image.width())
                             .arg(image.height())
                             .arg(img.width() > 0 ? img.width() : image.width())
                             .arg(img.height() > 0 ? img.height() : image.height());
                continue;
            }
            // A weight at or above DemiBold counts as bold, and 12pt is treated as the base size,
            // so only other sizes are printed.
            if (f.fontWeight() >= QFont::DemiBold)
                attrs << "b";
            if (f.fontItalic())
                attrs << "i";
            if (f.fontUnderline())
                attrs << "u";
            if (f.fontPointSize() != 12)
                attrs << QString::number(f.fontPointSize()) + "pt";
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                attrs << f.foreground().color().name();
            const QStringList fam = f.fontFamilies().toStringList();
            if (fonts && !fam.isEmpty())
                attrs << fam.first();
            frags << it.fragment().text() + (attrs.isEmpty() ? QString() : "[" + attrs.join(',') + "]");
        }
        blocks << text + frags.join('|');
    }
    return blocks.join(" / ");
}

QString Read(const QByteArray &rtf)
{
    QTextDocument doc;
    // A failed read prints "not read", which the rows for non-RTF and empty input expect.
    return ReadRtf(rtf, &doc) ? Describe(doc) : QStringLiteral("not read");
}

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saves the image into the in-memory array in the named format; the rows embed these bytes, as
    // hex or raw, in picture groups.
    image.save(&buffer, format);
    return bytes;
}

QImage Sample()
{
    // An 8 by 5 image, so each decoded picture prints as 8x5 whatever its format.
    QImage image(8, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(3, 2, qRgb(0, 128, 255));
    return image;
}

} // namespace

// Registers the limits type so that addColumn and QFETCH can carry it in test rows.
Q_DECLARE_METATYPE(TRtfLimits)

class RtfTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheCases_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const QByteArray &rtf, const QString &expected) {
            QTest::newRow(name) << rtf << expected;
        };
        row("plain", "{\\rtf1\\ansi Hello}", "Hello");
        // Bold ends on \b0, and the first space after \b0 is its delimiter, so only the second
        // space becomes text: the last run is " c".
        row("bold on and off", "{\\rtf1 a \\b bold\\b0  c}", "a |bold[b]| c");
        row("italic and underline", "{\\rtf1 \\i it\\i0 \\ul un\\ulnone  x}", "it[i]|un[u]| x");
        row("group restores", "{\\rtf1 a{\\b b}c}", "a|b[b]|c");
        row("plain resets", "{\\rtf1\\b\\i x\\plain y}", "x[b,i]|y");
        // \fs28 is in half-points, so y shows as 14pt, and \deff0 makes Arial the font of x.
        row("fonts and sizes", "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fswiss Courier New;}}x\\f1\\fs28 y}",
            "x[Arial]|y[14pt,Courier New]");
        row("font table without groups", "{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Times;}\\f1 t}", "t[Times]");
        // Colour index 0 is the empty entry before the first semicolon, so \cf2 picks blue. \cf0
        // and the out-of-range \cf9 both leave no colour, so " auto bad" joins into one plain run.
        row("colours",
            "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf2 blue\\cf0  auto\\cf9  bad}",
            "blue[#0000ff]| auto bad");
        row("paragraphs and alignment",
            "{\\rtf1\\pard\\qc centre\\par\\pard\\qr right\\par\\pard\\qj just\\par\\pard left}",
            "C:centre / R:right / J:just / left");
        row("last paragraph keeps its alignment", "{\\rtf1\\pard\\qc only}", "C:only");
        // Two \par in a row leave an empty middle block, printed between the two separators.
        row("empty paragraphs", "{\\rtf1 a\\par\\par b}", "a /  / b");
        // \cell becomes a tab and \row ends a block, so the trailing \row leaves an empty last
        // block.
        row("table cells and rows", "{\\rtf1\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row\\trowd c\\cell\\row}",
            "a\tb\t / c\t / ");
        row("unicode with fallback", "{\\rtf1 caf\\u233?s}", "caf\u00e9s");
        row("uc2 skips two hex bytes", "{\\rtf1\\uc2 x\\u8364\\'80\\'80y}", "x\u20acy");
        row("uc0 skips nothing", "{\\rtf1\\uc0 \\u955 z}", "\u03bbz");
        // A negative value wraps by 65536: -3851 becomes 61685, which is 0xF0F5.
        row("negative unicode", "{\\rtf1 \\u-3851?}", "\uf0f5");
        // -10179 and -8704 wrap to 0xD83D and 0xDE00, a high and a low surrogate, which must join
        // into one character.
        row("surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\xf0\x9f\x98\x80"));
        // The closing brace ends the group's pending skip of five, so b and c after it are kept.
        row("group ends the skip", "{\\rtf1\\uc5 {\\u65}bc}", "Abc");
        row("cp1252 hex", "{\\rtf1\\ansi \\'80 \\'e9}", "\u20ac \u00e9");
        // Undefined code page 1252 bytes map straight to the same code points, while 0x9F is
        // defined and maps to U+0178.
        row("cp1252 undefined bytes", "{\\rtf1\\ansi \\'81\\'8d\\'8f\\'90\\'9d\\'9f}",
            "\u0081\u008d\u008f\u0090\u009d\u0178");
        row("ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\u0410\u0431");
        row("unicode font name", "{\\rtf1{\\fonttbl{\\f0 \\u24494?\\u36719?x;}}\\f0 t}", "t[\u5fae\u8f6fx]");
        // Here the font's \fcharset decides how \'c0 is read, giving the same letter as the
        // \ansicpg1251 row.
        row("font charset", "{\\rtf1{\\fonttbl{\\f0\\fcharset204 X;}}\\f0\\'c0}", "\u0410[X]");
        // Under code page 932 the two hex bytes are read together as one character.
        row("shift-jis pair", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", "\u3042");
        row("escapes and symbols", "{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f\\~g\\emdash}",
            "a{b}c\\d\te\u2028f\u00a0g\u2014");
        // Starred, info, stylesheet and fldinst content is dropped, while a field's \fldrslt text
        // is kept.
        row("skipped destinations",
            "{\\rtf1{\\*\\unknown junk}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}x{\\field{\\*\\fldinst "
            "HYPERLINK}{\\fldrslt y}}}",
            "xy");
        // \bin4 takes the four braces that follow as data; the fifth brace closes the starred
        // group, and x is read.
        row("binary in a skipped group", "{\\rtf1{\\*\\blob\\bin4 }}}}}x}", "x");
        // Raw CR and LF are ignored, while a backslash before a newline acts as \par.
        row("line breaks in the source", "{\\rtf1 a\r\nb\\\nc}", "ab / c");
        // Text after the outermost group closes is still read, and the surplus closing braces are
        // passed over.
        row("extra closing braces", "{\\rtf1 a}}} b", "a b");
        row("missing closing braces", "{\\rtf1{\\b a", "a[b]");
        // The size is clamped so that it prints as 1638pt, and \b with a nonzero parameter, here a
        // huge negative one, turns bold on.
        row("huge numbers", "{\\rtf1\\fs99999999999999999999 x\\b-99999999999999 y}", "x[1638pt]|y[b,1638pt]");
        row("huge colour index", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf2147483647 x}", "x");
        // An incomplete \' escape at the end is dropped, and a \' followed by non-hex keeps those
        // characters as text.
        row("truncated hex", "{\\rtf1 a\\'4", "a");
        row("hex that is not hex", "{\\rtf1 a\\'zzb}", "azzb");
        row("trailing backslash", "{\\rtf1 a\\", "a");
        row("huge bin", "{\\rtf1 a\\bin999999999 zz}", "a");
        row("huge uc", "{\\rtf1\\uc99999 \\u65 abcdefghijklmnopqrstuvwxyz}", "Aqrstuvwxyz");
        row("long control word", "{\\rtf1 a\\" + QByteArray(5000, 'x') + " b}", "ab");
        row("deep nesting", "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}", "x");
        // Every depth restores what its group set: a skipped destination or a
        // format ends with its group however deep.
        for (const int depth : {200, 300, 100000}) {
            // Each pair of rows is repeated at three depths. The double space in the expected text
            // is the source space before the starred group plus the one after it, and the final
            // \par leaves an empty last block.
            const QByteArray open(depth, '{'), close(depth, '}');
            QTest::newRow(qPrintable(QStringLiteral("skipped destination %1 levels deep").arg(depth)))
                << "{\\rtf1 start" + open + "deep {\\*\\foo hidden} AFTER" + close + " TAIL\\par}"
                << "startdeep  AFTER TAIL / ";
            QTest::newRow(qPrintable(QStringLiteral("format %1 levels deep").arg(depth)))
                << "{\\rtf1 a" + open + "{\\b b}c" + close + "d}"
                << "a|b[b]|cd";
        }
        // 400 repeats give 800 nested groups that alternate \b0 and \b and end on \b, so x is
        // bold, and y, after all 800 closing braces, is plain.
        row("alternating formats deep",
            "{\\rtf1 " + QByteArray("{\\b0{\\b").repeated(400) + " x" + QByteArray(800, '}') + "y}", "x[b]|y");
        // Blanks before the opening brace are allowed, while input with no \rtf header, or no
        // input at all, fails to read.
        row("leading blanks", "\r\n {\\rtf1 x}", "x");
        row("not rtf", "hello", "not read");
        row("empty", "", "not read");
    }

    void readsTheCases()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(Read(rtf), expected);
    }

    // What a value holds that the document does not, named for the user
    // before an edit drops it; formatting-only groups are not named.
    void namesWhatTheDocumentDoesNotHold_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("unshown");
        const QByteArray png = "{\\pict\\pngblip " + Encoded(Sample(), "PNG").toHex() + "}";
        QTest::newRow("plain text") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 x\\u233?\\par y}")
                                    << QStringList();
        QTest::newRow("styles, information, page setup")
            << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\comment c}}\\paperw12240 x}")
            << QStringList();
        // The PNG inside \shppict is shown, so the \nonshppict metafile beside it is not named
        // either.
        QTest::newRow("a PNG picture, with its metafile stand-in")
            << QByteArray("{\\rtf1 x{\\*\\shppict" + png + "}{\\nonshppict{\\pict\\wmetafile8 0102}}}")
            << QStringList();
        QTest::newRow("header and footer")
            << QByteArray("{\\rtf1{\\header h}{\\footerl f}x}") << QStringList{"headers and footers"};
        QTest::newRow("footnote") << QByteArray("{\\rtf1 x{\\super\\chftn{\\footnote\\pard n}}}")
                                  << QStringList{"footnotes and endnotes"};
        QTest::newRow("hyperlink field") << QByteArray(
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}")
                                         << QStringList{"field codes, such as the targets of links"};
        QTest::newRow("table") << QByteArray("{\\rtf1\\trowd\\cellx1000 a\\cell\\row}")
                               << QStringList{"tables (their cells become text separated by tabs)"};
        QTest::newRow("comment, object, bookmark, old list")
            << QByteArray("{\\rtf1{\\*\\annotation a}{\\object{\\*\\objdata 00}}{\\*\\bkmkstart b}"
                          "{\\pntext 1.}x}")
            << QStringList{"comments", "embedded objects", "bookmarks", "list numbers and bullets"};
        QTest::newRow("a text box, its shape's properties and its old drawing object")
            << QByteArray("{\\rtf1 x{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn fillColor}{\\sv 255}}"
                          "{\\shptxt \\pard Text box words\\par}}{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbx"
                          "{\\dptxbxtext\\pard Text box words\\par}}}}}}")
            << QStringList{"text boxes"};
        // A shape whose properties hold no text names nothing, unlike the text box row above.
        QTest::newRow("a shape without text")
            << QByteArray("{\\rtf1 x{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 20}}}}}") << QStringList();
        QTest::newRow("unknown destinations holding text")
            << QByteArray("{\\rtf1 x{\\*\\foo hidden}{\\xe index entry}}")
            << QStringList{"other text the view does not show"};
        QTest::newRow("unknown destination holding a character")
            << QByteArray("{\\rtf1 x{\\*\\foo \\u955?}}") << QStringList{"other text the view does not show"};
        QTest::newRow("unknown destinations without text, or holding data")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0{\\*\\panose 020b0604}{\\*\\unknownfontthing y}Arial;}}"
                          "{\\*\\foo \\bar }{\\*\\wgrffmtfilter 2450}{\\*\\rsidtbl \\rsid1}{\\upr{a}{\\*\\ud{a}}}"
                          "{\\pict\\pngblip{\\*\\blipuid 0a0b}00}{\\*\\bkmkend name}x}")
            << QStringList{"pictures other than PNG and JPEG"};
        QTest::newRow("a metafile picture")
            << QByteArray("{\\rtf1{\\pict\\wmetafile8 0102}}") << QStringList{"pictures other than PNG and JPEG"};
        // The list's order is not the source's: the table comes before the footnote in the source
        // but last in the list.
        QTest::newRow("all of the issue's")
            << QByteArray("{\\rtf1{\\header h}{\\footer f}\\trowd\\cellx1 a\\cell\\row\\pard x{\\footnote n}"
                          "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt l}}}")
            << QStringList{"headers and footers", "footnotes and endnotes", "field codes, such as the targets of links",
                           "tables (their cells become text separated by tabs)"};
    }
    void namesWhatTheDocumentDoesNotHold()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, unshown);
        QTextDocument doc;
        // Starting with a stale entry proves that ReadRtf replaces the list rather than appending
        // to it.
        QStringList named{QStringLiteral("stale")};
        QVERIFY(ReadRtf(rtf, &doc, nullptr, &named));
        QCOMPARE(named, unshown);
    }

    // Past a limit reading stops: the document holds the value's start, up to
    // one character or run past the limit.
    void stopsAtTheLimits_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<TRtfLimits>("limits");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("cut");
        const QByteArray runs = "{\\rtf1 a{\\b b}\\par c{\\b d}{\\i e}f}";
        // The rows show the field order: total characters, runs and paragraphs, characters in one
        // paragraph, runs in one paragraph; -1 means no limit.
        QTest::newRow("under every limit") << runs << TRtfLimits{7, 9, 4, 4} << "a|b[b] / c|d[b]|e[i]|f" << false;
        QTest::newRow("characters") << QByteArray("{\\rtf1 abcdefghijklmnop}") << TRtfLimits{10, -1, -1, -1}
                                    << "abcdefghijk" << true;
        QTest::newRow("characters as \\u") << QByteArray("{\\rtf1 ab\\u955?\\u955?\\u955?\\u955?}")
                                           << TRtfLimits{4, -1, -1, -1} << "ab\u03bb\u03bb\u03bb" << true;
        QTest::newRow("runs and paragraphs") << runs << TRtfLimits{-1, 4, -1, -1} << "a|b[b] / c|d[b]" << true;
        // The second paragraph keeps four characters for a limit of three, and in the next row
        // three runs, c, d and e, for a limit of two.
        QTest::newRow("characters in a paragraph")
            << QByteArray("{\\rtf1 ab\\par abcdef}") << TRtfLimits{-1, -1, 3, -1} << "ab / abcd" << true;
        QTest::newRow("runs in a paragraph") << runs << TRtfLimits{-1, -1, -1, 2} << "a|b[b] / c|d[b]|e[i]" << true;
    }
    void stopsAtTheLimits()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(TRtfLimits, limits);
        QFETCH(QString, expected);
        QFETCH(bool, cut);
        QTextDocument doc;
        // Starting from the opposite of the expected value proves that ReadRtf writes the flag
        // either way.
        bool wasCut = !cut;
        QVERIFY(ReadRtf(rtf, &doc, nullptr, nullptr, limits, &wasCut));
        QCOMPARE(Describe(doc), expected);
        QCOMPARE(wasCut, cut);
    }

    void notRtfSaysSo()
    {
        QTextDocument doc;
        // The document is filled first, so the check below shows that a failed read also empties
        // it.
        doc.setPlainText(QStringLiteral("old"));
        QString error;
        QVERIFY(!ReadRtf("<html>", &doc, &error));
        QCOMPARE(error, QStringLiteral("The value is not RTF."));
        QVERIFY(doc.isEmpty());
    }

    void readsPictures_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        const QByteArray png = Encoded(Sample(), "PNG").toHex();
        const QByteArray jpeg = Encoded(Sample(), "JPEG").toHex();
        QTest::newRow("png") << "{\\rtf1 a{\\pict\\pngblip\\picw8\\pich5 " + png + "}b}"
                             << "a|img 8x5 8x5|b";
        // Goal sizes are in twips and show divided by 15, so 240 and 150 give 16x10, while the
        // decoded image stays 8x5.
        QTest::newRow("jpeg with goal size") << "{\\rtf1{\\pict\\jpegblip\\picwgoal240\\pichgoal150\n" + jpeg + "}}"
                                             << "img 8x5 16x10";
        QTest::newRow("shppict is shown, nonshppict not")
            << "{\\rtf1{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}}"
            << "img 8x5 8x5";
        // The \bin count is half the hex length: the number of raw PNG bytes that follow.
        QTest::newRow("binary picture") << "{\\rtf1{\\pict\\pngblip\\bin" + QByteArray::number(png.size() / 2) + " "
                + QByteArray::fromHex(png) + "}x}"
                                        << "img 8x5 8x5|x";
        QTest::newRow("metafile is left out") << QByteArray("{\\rtf1{\\pict\\wmetafile8 0102030405}x}") << "x";
        // Half the hex cannot decode, so the picture is dropped and only x is read; in the next
        // row a trailing lone hex digit is ignored and the picture still decodes.
        QTest::newRow("cut picture") << "{\\rtf1{\\pict\\pngblip " + png.left(png.size() / 2) + "}x}"
                                     << "x";
        QTest::newRow("odd hex digit") << "{\\rtf1{\\pict\\pngblip " + png + "f}x}"
                                       << "img 8x5 8x5|x";
        // Non-hex characters inside the data spoil the picture, which is then left out.
        QTest::newRow("garbage picture") << QByteArray("{\\rtf1{\\pict\\jpegblip ffd8ffe0zz00}x}") << "x";
    }

    void readsPictures()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(Read(rtf), expected);
    }

    void readWriteReadGivesTheSameDocument()
    {
        const QByteArray png = Encoded(Sample(), "PNG").toHex();
        // \plain followed by \f1 makes Times New Roman apply to every later run, spaces between
        // groups included; the goal of 150 by 75 twips shows as 10x5.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                               "{\\colortbl;\\red200\\green10\\blue10;\\red0\\green128\\blue0;}"
                               "\\pard\\qc\\fs32\\b Title\\b0\\par"
                               "\\pard\\plain\\f1 plain {\\i italic} {\\ul under} {\\cf1 red} {\\cf2\\b green}\\par"
                               "\\pard\\qr caf\\'e9 \\u955? \\{x\\} a\\\\b\\tab t\\line l\\par"
                               "\\pard\\qj {\\pict\\pngblip\\picwgoal150\\pichgoal75 "
            + png + "} after}";
        QTextDocument first;
        QVERIFY(ReadRtf(rtf, &first));
        const QByteArray written = WriteRtf(first);
        QTextDocument second;
        QVERIFY(ReadRtf(written, &second));
        // Comparing the second read with the first covers what the writer keeps, and the literal
        // below pins the first read itself.
        QCOMPARE(Describe(second), Describe(first));
        QCOMPARE(
            Describe(first),
            QStringLiteral(
                "C:Title[b,16pt,Arial] / plain [Times New Roman]|italic[i,Times New Roman]| "
                "[Times New Roman]|under[u,Times New Roman]| [Times New Roman]|"
                "red[#c80a0a,Times New Roman]| [Times New Roman]|green[b,#008000,Times New Roman]"
                " / R:caf\u00e9 \u03bb {x} a\\b\tt\u2028l[Times New Roman] / J:img 8x5 10x5| after[Times New Roman]"));
        // The writer is deterministic: the same document gives the same bytes.
        QCOMPARE(WriteRtf(second), written);
        QVERIFY(!written.contains("\\'")); // nothing depends on a code page
    }

    // Damaged copies of a full document: each one is read without a crash
    // (run under ASan in CI) and what is read can be written again.
    void damagedCopiesAreReadSafely()
    {
        const QByteArray png = Encoded(Sample(), "PNG").toHex();
        const QByteArray rtf =
            "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset128 A;}}{\\colortbl;\\red1\\green2\\blue3;}"
            "\\pard\\qc\\f0\\cf1 x\\'82\\'a0\\u955?\\uc2\\u8364\\'80\\'80{\\pict\\pngblip "
            + png + "}\\par}";
        // A fixed seed makes the 3000 damaged copies the same on every run, so a failure can be
        // repeated.
        QRandomGenerator random(15);
        for (int round = 0; round < 3000; ++round) {
            QByteArray copy = rtf;
            // Each copy gets one to eight edits: a byte overwritten, 1 to 40 bytes removed, or one
            // of an opening brace, closing brace, backslash or quote inserted. About a quarter of
            // the copies are then also truncated to a random length.
            const int edits = 1 + int(random.bounded(8));
            for (int e = 0; e < edits; ++e) {
                const auto at = qsizetype(random.bounded(int(copy.size())));
                switch (random.bounded(3)) {
                case 0: copy[at] = char(random.bounded(256)); break;
                case 1: copy.remove(at, 1 + random.bounded(40)); break;
                default: copy.insert(at, "{}\\'"[random.bounded(4)]); break;
                }
            }
            if (random.bounded(4) == 0)
                copy.truncate(random.bounded(int(copy.size()) + 1));
            QTextDocument doc;
            // Only copies that read at all are rewritten, and what the writer produces from them
            // must read back.
            if (ReadRtf(copy, &doc)) {
                QTextDocument again;
                QVERIFY(ReadRtf(WriteRtf(doc), &again));
            }
        }
    }

    void writesADocumentBuiltByEditing()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat f;
        f.setFontPointSize(10);
        f.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("Bold "), f);
        // A family name holding a semicolon and braces goes into the font table; after reading
        // back, the semicolon is gone and the braces are kept, as checked at the end.
        f.setFontFamilies(QStringList{QStringLiteral("\u5fae\u8f6f;{Font}")});
        c.insertText(QStringLiteral("odd font "), f);
        f.setFontFamilies(QStringList());
        f.setFontWeight(QFont::Normal);
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
        c.insertText(QStringLiteral("blue \u4e2d{}"), f);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred);
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:pic")), Sample());
        QTextImageFormat img;
        img.setName(QStringLiteral("mem:pic"));
        c.insertImage(img);
        QTextDocument back;
        QVERIFY(ReadRtf(WriteRtf(doc), &back));
        // Fonts are left out of Describe here; the third run keeps underline, 10pt and blue with
        // bold off, and the image block keeps its centring.
        QCOMPARE(Describe(back, false),
                 QStringLiteral("Bold [b,10pt]|odd font [b,10pt]|blue \u4e2d{}[u,10pt,#0000ff] / C:img 8x5 8x5"));
        QTextCursor odd(&back);
        // Position 7 falls in "odd font ", which starts at 5 after "Bold ", and a cursor reports
        // the format of the character before its position.
        odd.setPosition(7);
        QCOMPARE(odd.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("\u5fae\u8f6f{Font}")});
    }
};

QTEST_MAIN(RtfTest)
#include "rtf_test.moc"
