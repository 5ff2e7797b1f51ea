#pragma once
// The outcome of a create-table run: a message (red on failure) over the
// statements that were run.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TSqlMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSqlMessageForm(QWidget *parent = nullptr);
    void SetSql(const QString &sql);
    void SetMessage(const QString &text, bool isError);

    QLabel *txtMessage;
    QPlainTextEdit *edtSql;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;
};
