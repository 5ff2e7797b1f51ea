// The SQL colouring: which part of a statement gets which look, also when a
// comment or a string runs over a line end.
#include "platform/gui/USqlHighlighter.h"
#include "support/UiTestMain.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// The look of the character at a position of the given line: "comment",
// "number", "string", "symbol", "reserved" or "plain".
QString lookAt(QTextDocument &doc, int line, int column)
{
    // The highlighter's results are read from the block layout's format ranges, one block per line
    // of the text.
    const QTextBlock block = doc.findBlockByNumber(line);
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        // Skips ranges that do not cover the column, so the first covering range decides the look.
        if (column < r.start || column >= r.start + r.length)
            continue;
        const QColor c = r.format.foreground().color();
        // Italic is checked before the colours, so a comment is recognised by its style whatever
        // its colour.
        if (r.format.fontItalic())
            return "comment";
        // The order matters only for ranges that match more than one test. The exact colours are
        // the ones this check expects the highlighter to use for numbers, strings and symbols.
        if (c == QColor(0, 0, 0x80))
            return "number";
        if (c == QColor(0x80, 0, 0x80))
            return "string";
        if (c == QColor(0, 0, 0xFF))
            return "symbol";
        // Bold with none of the colours above counts as reserved.
        if (r.format.fontWeight() == QFont::Bold)
            return "reserved";
    }
    // A character no range covers, or one whose range matched none of the tests, is plain.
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
        QTest::newRow("keyword any case") << "Create TABLE t" << 0 << 2 << "reserved";
        QTest::newRow("plain name") << "create table photos" << 0 << 14 << "plain";
        QTest::newRow("number") << "varchar(255)" << 0 << 9 << "number";
        QTest::newRow("symbol") << "varchar(255)" << 0 << 7 << "symbol";
        // Column 13 is the s after the doubled quote, so the string has not ended at ''.
        QTest::newRow("string with doubled quote") << "default 'it''s' x" << 0 << 13 << "string";
        // Column 17 is in "null", after the string has closed.
        QTest::newRow("after the string") << "default 'it''s' null" << 0 << 17 << "reserved";
        QTest::newRow("line comment") << "x -- create" << 0 << 6 << "comment";
        QTest::newRow("block comment over lines") << "/* a\ncreate */ table" << 1 << 2 << "comment";
        QTest::newRow("after the block comment") << "/* a\ncreate */ table" << 1 << 11 << "reserved";
        QTest::newRow("string over lines") << "'a\ncreate' x" << 1 << 1 << "string";
        QTest::newRow("word with digits") << "t1" << 0 << 1 << "plain";
    }
    void looks()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, look);
        QTextDocument doc;
        // The highlighter is attached before the text is set. The explicit rehighlight then makes
        // sure the layouts carry formats before they are read.
        TSqlHighlighter highlighter(&doc);
        doc.setPlainText(text);
        highlighter.rehighlight();
        QCOMPARE(lookAt(doc, line, column), look);
    }
};

QV_UI_TEST_MAIN(SqlHighlighterTest)
#include "sqlhighlighter_test.moc"
