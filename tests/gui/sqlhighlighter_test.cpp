// The SQL colouring: which part of a statement gets which look, also when a
// comment or a string runs over a line end.
#include "gui/USqlHighlighter.h"
#include "support/UiTestMain.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// The look of the character at a position of the given line: "comment",
// "number", "string", "symbol", "reserved" or "plain".
QString lookAt(QTextDocument &doc, int line, int column)
{
    // Italic is checked before any colour, so a comment is named as one whatever its colour. A
    // range that covers the column but matches no check falls through to the next range, and with
    // none left the result is plain.
    const QTextBlock block = doc.findBlockByNumber(line);
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        if (column < r.start || column >= r.start + r.length)
            continue;
        const QColor c = r.format.foreground().color();
        if (r.format.fontItalic())
            return "comment";
        if (c == QColor(0, 0, 0x80))
            return "number";
        if (c == QColor(0x80, 0, 0x80))
            return "string";
        if (c == QColor(0, 0, 0xFF))
            return "symbol";
        if (r.format.fontWeight() == QFont::Bold)
            return "reserved";
    }
    return "plain";
}
}

class SqlHighlighterTest : public QObject {
    Q_OBJECT
private slots:
    void looks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("look");
        // Column 2 is inside Create, so matching ignores case.
        QTest::newRow("keyword any case") << "Create TABLE t" << 0 << 2 << "reserved";
        QTest::newRow("plain name") << "create table photos" << 0 << 14 << "plain";
        QTest::newRow("number") << "varchar(255)" << 0 << 9 << "number";
        QTest::newRow("symbol") << "varchar(255)" << 0 << 7 << "symbol";
        // Column 13 is the s after the doubled quote, which must not end the string; in the next
        // row column 17 falls in null, so the string did end at its last quote.
        QTest::newRow("string with doubled quote") << "default 'it''s' x" << 0 << 13 << "string";
        QTest::newRow("after the string") << "default 'it''s' null" << 0 << 17 << "reserved";
        QTest::newRow("line comment") << "x -- create" << 0 << 6 << "comment";
        QTest::newRow("block comment over lines") << "/* a\ncreate */ table" << 1 << 2 << "comment";
        QTest::newRow("after the block comment") << "/* a\ncreate */ table" << 1 << 11 << "reserved";
        QTest::newRow("string over lines") << "'a\ncreate' x" << 1 << 1 << "string";
        // Column 1 is the digit of t1, which stays part of the name rather than becoming a number.
        QTest::newRow("word with digits") << "t1" << 0 << 1 << "plain";
        // A quoted name is a name, whatever word it spells.
        QTest::newRow("double-quoted keyword") << "select \"from\" x" << 0 << 8 << "plain";
        QTest::newRow("bracketed keyword") << "select [table] x" << 0 << 8 << "plain";
        QTest::newRow("back-quoted keyword") << "select `where` x" << 0 << 8 << "plain";
        // Column 8 is the first letter inside each quoted name, and column 14 here is the unquoted
        // from after the closing quote.
        QTest::newRow("after the quoted name") << "select \"from\" from" << 0 << 14 << "reserved";
    }
    // One list for every SQL editor: words of the statements the program
    // runs and the create-table dialog writes.
    void reservedWords()
    {
        for (const char *word : {"select", "TRUNCATE", "returning", "offset", "autoincrement", "auto_increment",
                                 "schema", "cascade", "identity", "generated", "collate", "declare", "using"})
            QVERIFY2(TSqlHighlighter::IsReservedWord(QString::fromLatin1(word)), word);
        // TRUNCATE above shows that matching ignores case; selected, t1 and the empty string show
        // that only whole words match.
        for (const char *word : {"photos", "selected", "t1", ""})
            QVERIFY2(!TSqlHighlighter::IsReservedWord(QString::fromLatin1(word)), word);
    }
    // What a line leaves open decides the next; the tokens agree with the look.
    void tokens()
    {
        QTextDocument doc;
        TSqlHighlighter highlighter(&doc);
        // The second line leaves the string 'it''s open, so the third begins as string. On the
        // third line column 6 is the keyword from, 11 the quote that opens an identifier, 23 the
        // equals sign and 25 the first digit of 12.
        doc.setPlainText(QStringLiteral("/* a\nselect */ select 'it''s\nfrom' from \"t\" where n = 12"));
        highlighter.rehighlight();
        using T = TSqlHighlighter::TToken;
        const QTextBlock second = doc.findBlockByNumber(1), third = doc.findBlockByNumber(2);
        QCOMPARE(highlighter.TokenAt(doc.firstBlock(), 0), T::Comment);
        QCOMPARE(highlighter.TokenAt(second, 8), T::Comment);
        QCOMPARE(highlighter.TokenAt(second, 10), T::Keyword);
        QCOMPARE(highlighter.TokenAt(second, 22), T::String);
        QCOMPARE(highlighter.TokenAt(third, 0), T::String);
        QCOMPARE(highlighter.TokenAt(third, 6), T::Keyword);
        QCOMPARE(highlighter.TokenAt(third, 11), T::Identifier);
        QCOMPARE(highlighter.TokenAt(third, 23), T::Symbol);
        QCOMPARE(highlighter.TokenAt(third, 25), T::Number);
        // A column past the line end gives None rather than the last token.
        QCOMPARE(highlighter.TokenAt(third, 1000), T::None);
    }
    void looks()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, look);
        QTextDocument doc;
        TSqlHighlighter highlighter(&doc);
        doc.setPlainText(text);
        highlighter.rehighlight();
        QCOMPARE(lookAt(doc, line, column), look);
    }
};

QV_UI_TEST_MAIN(SqlHighlighterTest)
#include "sqlhighlighter_test.moc"
