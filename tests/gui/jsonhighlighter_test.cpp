// The JSON highlighter: each token gets its format, strings with escaped
// quotes end where they end, and a block comment carries over lines.
#include "gui/UJsonHighlighter.h"
#include "support/UiTestMain.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// The token format at a position of the first block whose text contains `at`.
QTextCharFormat formatAt(QTextDocument &doc, int blockNumber, int position)
{
    // Goes by block number, not by text: it returns the format of the layout range that covers the
    // position, and a position no range covers gives a default QTextCharFormat, which the -1 rows
    // compare against.
    const QTextBlock block = doc.findBlockByNumber(blockNumber);
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (position >= r.start && position < r.start + r.length)
            return r.format;
    return QTextCharFormat();
}

} // namespace

class JsonHighlighterTest : public QObject {
    Q_OBJECT
private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("token"); // -1: none
        const QString json = QStringLiteral("{\"name\": \"a \\\"quoted\\\" b\", \"n\": -12.5e3,\n"
                                            "  \"ok\": true, \"none\": null /* note\n"
                                            "still note */, \"x\": [1, 2] // end\n"
                                            "}");
        QTest::newRow("brace") << json << 0 << 0 << int(TJsonHighlighter::Punctuation);
        QTest::newRow("key") << json << 0 << 2 << int(TJsonHighlighter::Key);
        QTest::newRow("string value") << json << 0 << 10 << int(TJsonHighlighter::String);
        QTest::newRow("after escaped quote") << json << 0 << 22 << int(TJsonHighlighter::String);
        QTest::newRow("negative number") << json << 0 << 34 << int(TJsonHighlighter::Number);
        QTest::newRow("keyword true") << json << 1 << 8 << int(TJsonHighlighter::Keyword);
        QTest::newRow("keyword null") << json << 1 << 22 << int(TJsonHighlighter::Keyword);
        QTest::newRow("comment opens") << json << 1 << 28 << int(TJsonHighlighter::Comment);
        QTest::newRow("comment carried") << json << 2 << 3 << int(TJsonHighlighter::Comment);
        QTest::newRow("after comment") << json << 2 << 15 << int(TJsonHighlighter::Key);
        QTest::newRow("array number") << json << 2 << 21 << int(TJsonHighlighter::Number);
        QTest::newRow("line comment") << json << 2 << 29 << int(TJsonHighlighter::Comment);
        QTest::newRow("last brace") << json << 3 << 0 << int(TJsonHighlighter::Punctuation);
        QTest::newRow("blank") << json << 1 << 0 << -1;
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, position);
        QFETCH(int, token);
        QTextDocument doc(text);
        TJsonHighlighter highlighter(&doc);
        // Forces highlighting now, so the formats are in place before formatAt reads the layouts.
        highlighter.rehighlight();
        const QTextCharFormat got = formatAt(doc, line, position);
        if (token < 0)
            QCOMPARE(got, QTextCharFormat());
        else
            QCOMPARE(got, highlighter.Format(TJsonHighlighter::TToken(token)));
    }

    void unterminatedStringEndsAtLineEnd()
    {
        // A string with no closing quote stops at the line end: the 1 on the next line is a
        // number, not carried string.
        QTextDocument doc(QStringLiteral("\"open\n1"));
        TJsonHighlighter highlighter(&doc);
        highlighter.rehighlight();
        QCOMPARE(formatAt(doc, 0, 3), highlighter.Format(TJsonHighlighter::String));
        QCOMPARE(formatAt(doc, 1, 0), highlighter.Format(TJsonHighlighter::Number));
    }
};

QV_UI_TEST_MAIN(JsonHighlighterTest)
#include "jsonhighlighter_test.moc"
