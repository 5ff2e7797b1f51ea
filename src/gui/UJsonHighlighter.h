#pragma once
// Highlighting of JSON (and the JavaScript comments some JSON files carry):
// keys, strings, numbers, true/false/null, punctuation and comments. One pass
// over each line; a block comment carries over to the next line through the
// block state.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TJsonHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum TToken { Key, String, Number, Keyword, Punctuation, Comment };
    explicit TJsonHighlighter(QTextDocument *parent = nullptr);
    const QTextCharFormat &Format(TToken token) const { return m_formats[token]; }

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_formats[6];
};
