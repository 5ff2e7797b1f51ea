#pragma once
// The SQL window as the main window uses it: its SQL text and the run
// command. This stand-in holds the text only; the SQL window with its result
// grid replaces it.
#include <QWidget>

class QPlainTextEdit;

class TSqlForm : public QWidget {
    Q_OBJECT
public:
    explicit TSqlForm(QWidget *parent = nullptr);

    void SetSqlText(const QString &text);
    QString GetSqlText() const;
    // Runs the SQL text; the stand-in has no grid to show it in.
    void actRunSqlExecute();

    QPlainTextEdit *SqlEditor = nullptr;
};
