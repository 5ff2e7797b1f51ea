#pragma once
// A plain-text editor that takes no paste past its limits: laying out tens
// of megabytes, or a line of millions of characters, stops the program
// answering for seconds. Such a paste (keys, menu, middle click, drop) goes
// to the handler instead of the editor; without a handler it is refused with
// a message, and the editor stays as it was.
#include <QPlainTextEdit>
#include <functional>

class TLimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLimitedTextEdit(QWidget *parent = nullptr);

    // Characters (code points) the editor may hold after a paste, and per line.
    void SetPasteLimits(qsizetype maxChars, qsizetype maxLine);
    qsizetype MaxChars() const { return m_maxChars; }
    qsizetype MaxLine() const { return m_maxLine; }
    // Gets the text of a paste past the limits.
    using TLargePaste = std::function<void(const QString &pasted)>;
    void SetLargePasteHandler(TLargePaste handler) { m_largePaste = std::move(handler); }

    // Whether the text with pasted in place of the selection keeps within the limits.
    bool PasteFits(const QString &pasted) const;
    // The raw text (paragraphs separated by U+2029, as QTextDocument::toRawText
    // gives them) with pasted in place of the selection, its line breaks made
    // paragraph breaks as the editor's own paste makes them.
    QString RawTextWithPaste(const QString &pasted) const;

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    qsizetype m_maxChars = -1;
    qsizetype m_maxLine = -1;
    TLargePaste m_largePaste;
};

// The limits of the SQL editors (the SQL window's, the task forms' query and
// condition): highlighted and laid out, 2 M characters take about half a
// second to paste, a line of 1 M about as long.
constexpr qsizetype kSqlPasteChars = 2 * 1024 * 1024;
constexpr qsizetype kSqlPasteLine = 1024 * 1024;

// Code points in text: a surrogate pair counts once.
qsizetype CodePoints(QStringView text);
// Code points of the longest line (CR, LF, U+2029 and the frame markers end lines).
qsizetype LongestLine(QStringView text);
