#pragma once
// Find, Find Next and Replace for a plain-text memo: our own modeless Find
// and Replace dialogs and the three actions (Ctrl+F, F3, Replace) with
// widget-with-children shortcuts, so views on hidden tabs do not collide.
#include <QDialog>
#include <QObject>
#include <QTextDocument>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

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

    // From the end of the selection (or its start, searching up); selects
    // the match, or says "Text not found" and gives false.
    bool FindNext(const QString &text, QTextDocument::FindFlags flags);
    // Replaces the selection when it is the text searched for, then finds the next one.
    void ReplaceOne(const QString &text, const QString &with, QTextDocument::FindFlags flags);
    // Every occurrence in the whole text, as one undo step; gives the count.
    int ReplaceAll(const QString &text, const QString &with, QTextDocument::FindFlags flags);

private:
    void find();
    void findNextAgain();
    void replaceDialog();
    void notFound(const QString &text);
    QPlainTextEdit *m_memo;
    QWidget *m_owner;
    TTextFindDialog *m_find = nullptr;
    TTextReplaceDialog *m_replace = nullptr;
    QString m_lastText;
    QTextDocument::FindFlags m_lastFlags;
};
