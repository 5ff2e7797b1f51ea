#pragma once
// The pager's rename dialog: the tab's current name and an edit for the new one.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TTabRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTabRenameDlg(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *lblCurrentName = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtNewName = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    bool Accepted = false;

    void OKBtnClick();
    void CancelBtnClick();
};
