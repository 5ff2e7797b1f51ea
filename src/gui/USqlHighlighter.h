#pragma once
// SQL colouring for every editor that shows statements (the SQL window, the
// create-table and message windows): comments olive and italic, numbers navy,
// strings purple, symbols blue, reserved words bold; the rest, quoted names
// included, keeps the window text colour. Line by line, so long scripts stay
// fast; block comments and strings may span lines.
#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TSqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class TToken { None, Keyword, String, Identifier, Number, Comment, Symbol };
    struct TSpan {
        int start;
        int length;
        TToken token;
    };
    // What a line leaves open for the next one.
    enum TState { Plain = 0, InBlockComment = 1, InString = 2 };

    explicit TSqlHighlighter(QTextDocument *document);

    static bool IsReservedWord(const QString &word);
    // The tokens of one line, given what the line before left open; state
    // is then what this line leaves open.
    static QList<TSpan> Tokenize(const QString &text, TState &state);
    // The kind of token at a position of a block of the document.
    TToken TokenAt(const QTextBlock &block, int position) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_comment, m_number, m_string, m_symbol, m_reserved;
};
