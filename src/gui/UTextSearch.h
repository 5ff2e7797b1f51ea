#pragma once
// Find, Find Next and Replace for a plain-text memo: our own modeless Find
// and Replace dialogs and the three actions (Ctrl+F, F3, Replace) with
// widget-with-children shortcuts, so views on hidden tabs do not collide.
#include <QDialog>
#include <QObject>
#include <QTextDocument>
#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The first match of needle in text at or after from (searching up: the
// last one starting before from), as QTextDocument::find matches: case and
// whole words by the flags; -1 if none. QTextDocument::find reads a
// non-breaking space as a blank: callers blank the text likewise.
qsizetype FindText(QStringView text, qsizetype from, const QString &needle, QTextDocument::FindFlags flags);

// Finds a needle in a text handed over a piece at a time, so a value of any
// size is searched without being decoded whole: tells whether a match ends
// after the first `after` characters.
class TPastMatcher {
public:
    TPastMatcher(const QString &needle, QTextDocument::FindFlags flags, qsizetype after);
    // True once such a match is found; last: no piece follows.
    bool Feed(QStringView piece, bool last);

private:
    QString m_needle;
    QTextDocument::FindFlags m_flags;
    qsizetype m_after;
    QString m_buffer;         // the text not yet decided on
    qsizetype m_bufferAt = 0; // its first character's place in the whole
};

// What a memo shows of a value it broke or cut for showing; Find then
// searches the value as stored.
struct TShownPart {
    // Document positions of the line breaks the view inserted, ascending.
    QList<qsizetype> insertedBreaks;
    // Set when only the start is shown: whether the text occurs in a match
    // that reaches past the shown part.
    std::function<bool(const QString &text, QTextDocument::FindFlags flags)> foundPast;
};

class TTextFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextFindDialog(QWidget *parent = nullptr);
    QLineEdit *edtFindWhat;
    QCheckBox *chkWholeWord;
    QCheckBox *chkMatchCase;
    QRadioButton *rbUp;
    QRadioButton *rbDown;
    QPushButton *btnFindNext;
    QPushButton *btnCancel;
signals:
    void findNext();
};

class TTextReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget *parent = nullptr);
    QLineEdit *edtFindWhat;
    QLineEdit *edtReplaceWith;
    QCheckBox *chkWholeWord;
    QCheckBox *chkMatchCase;
    QPushButton *btnFindNext;
    QPushButton *btnReplace;
    QPushButton *btnReplaceAll;
    QPushButton *btnCancel;
signals:
    void findNext();
    void replace();
    void replaceAll();
};

class TTextSearchActions : public QObject {
    Q_OBJECT
public:
    // The actions are added to owner; the dialogs are its children, made on first use.
    TTextSearchActions(QPlainTextEdit *memo, QWidget *owner);
    QAction *SearchFind1;
    QAction *SearchFindNext1;
    QAction *SearchReplace1;
    TTextFindDialog *FindDialog();
    TTextReplaceDialog *ReplaceDialog();

    // What the memo shows of its value; an empty part: the whole value, as it is.
    void SetShownPart(TShownPart part) { m_shown = std::move(part); }

    // From the end of the selection (or its start, searching up); selects
    // the match, or says that it lies past the shown part or "Text not
    // found" and gives false.
    bool FindNext(const QString &text, QTextDocument::FindFlags flags);
    // Replaces the selection when it is the text searched for, then finds
    // the next one; a read-only memo is left as it is, with a box saying so.
    void ReplaceOne(const QString &text, const QString &with, QTextDocument::FindFlags flags);
    // Every occurrence in the whole text, as one undo step; gives the count.
    int ReplaceAll(const QString &text, const QString &with, QTextDocument::FindFlags flags);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find();
    void findNextAgain();
    void replaceDialog();
    // The dialogs go with the memo's window: left open, they would search
    // a window the user closed.
    void followWindow();
    void notFound(const QString &text);
    void foundPastShown();
    // True, after saying so, when the memo cannot be changed.
    bool readOnly();
    // The match in the shown text with the inserted breaks taken out, as
    // document positions.
    bool findShown(const QString &text, qsizetype at, QTextDocument::FindFlags flags, qsizetype *start,
                   qsizetype *end) const;
    QPlainTextEdit *m_memo;
    QWidget *m_owner;
    TTextFindDialog *m_find = nullptr;
    TTextReplaceDialog *m_replace = nullptr;
    QString m_lastText;
    QTextDocument::FindFlags m_lastFlags;
    TShownPart m_shown;
};
