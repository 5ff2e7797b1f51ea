#pragma once
// SQL colouring for the editors that show statements: comments olive and
// italic, numbers navy, strings purple, symbols blue, reserved words bold;
// the rest keeps the window text colour. Line by line, so long scripts stay
// fast; block comments and strings may span lines.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TSqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TSqlHighlighter(QTextDocument *document);

    static bool IsReservedWord(const QString &word);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_comment, m_number, m_string, m_symbol, m_reserved;
};
