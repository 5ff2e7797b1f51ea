#pragma once
// A value's text as a plain-text editor shows it, and the edited text back
// as the value.
//
// An editor keeps lines, not their ends: CR LF, LF and a lone CR all become
// one paragraph break. TLineEnds keeps the value's own ends aside and puts
// them back on the lines the user did not change, so an edit changes only
// what was edited.
//
// An editor also lays out a whole paragraph at a time, and a document of
// many megabytes takes seconds to build: BoundText gives the start of a
// large text with long lines broken, for a view that shows it read-only.
#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QTextDocument>
#include <QVector>

// Characters a text view shows at most, and per shown line. The JSON view's
// highlighter slows on long lines sooner than the Text view's editor, which
// lays out a whole line at each keystroke: about 0.35 ms per thousand
// characters, so under 50 ms a keystroke on a line this long
// (bench/views_textline_bench).
constexpr qsizetype kShownTextChars = 1024 * 1024;
constexpr qsizetype kShownLineChars = 5000;
constexpr qsizetype kTextViewLineChars = 100000;

class TLineEnds {
public:
    // text: the value's text as stored.
    explicit TLineEnds(const QString &text = QString());
    // The value for an editor's raw text (paragraphs separated by U+2029, as
    // QTextDocument::toRawText gives them): unchanged leading and trailing
    // lines keep their own ends, changed lines between them the end of the
    // line that stood at their place, and added lines the value's most used
    // end (LF for a value without any).
    QString Restore(const QString &editedRaw) const;
    const QString &Original() const { return m_text; }

private:
    struct Line {
        qsizetype start;
        qsizetype length;
        int endLength; // 0 for the last line
    };
    QString m_text;
    QVector<Line> m_lines;
    QString m_commonEnd;
};

struct TBoundText {
    QString text;
    bool cut = false;        // only the start of the value is shown
    bool broken = false;     // long lines were broken for showing
    QList<qsizetype> breaks; // where in text the line breaks made for showing stand
    // The breaks' positions in an editor's document made from text, where
    // CR LF is one paragraph break.
    QList<qsizetype> BreaksInDocument() const;
};

// The text bounded for showing: at most maxChars characters, lines longer
// than maxLine broken into pieces.
TBoundText BoundText(QStringView text, qsizetype maxChars = kShownTextChars, qsizetype maxLine = kShownLineChars);
// Bytes decoded with the encoding and bounded likewise; only the bytes that
// can be shown are decoded.
TBoundText BoundText(const QByteArray &bytes, QStringConverter::Encoding encoding,
                     QStringConverter::Flags flags = QStringConverter::Flag::Stateless,
                     qsizetype maxChars = kShownTextChars, qsizetype maxLine = kShownLineChars);

// Whether needle occurs in the value's text in a match that reaches past its
// first `shown` characters (of text) or bytes (of bytes decoded with the
// encoding, a piece at a time), as Find matches.
bool FoundPastShown(QStringView text, qsizetype shown, const QString &needle, QTextDocument::FindFlags flags);
bool FoundPastShown(const QByteArray &bytes, qsizetype shown, QStringConverter::Encoding encoding,
                    const QString &needle, QTextDocument::FindFlags flags);
