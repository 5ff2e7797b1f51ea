#pragma once
// SQL colouring for a text editor: keywords, quoted text and identifiers,
// numbers and comments (line and block, the latter across lines).
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TSqlSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class TToken { None, Keyword, String, Identifier, Number, Comment };

    explicit TSqlSyntaxHighlighter(QTextDocument *document);

    // The kind of token painted at a position of a block (for tests and tools).
    TToken TokenAt(const QTextBlock &block, int position) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    // Block states: inside a block comment or a quoted text that goes on.
    enum State { Normal = 0, InComment = 1, InString = 2 };
    void mark(int start, int length, TToken token);

    QTextCharFormat m_keyword;
    QTextCharFormat m_string;
    QTextCharFormat m_identifier;
    QTextCharFormat m_number;
    QTextCharFormat m_comment;
};
