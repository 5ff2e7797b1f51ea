#pragma once
// The debug log of the running program, newest lines at the end.
#include <QDialog>

class QPlainTextEdit;

class TLogViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogViewerForm(QWidget *parent = nullptr);
    void LoadLog();

    QPlainTextEdit *memLog = nullptr;
};
