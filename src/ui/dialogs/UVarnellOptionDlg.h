#pragma once
// "Options": whether the export form offers LOB columns for file names,
// extensions and sub-folders (kept in config.ini).
#include <QDialog>

class QCheckBox;
class QPushButton;

class TVarnellOptionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TVarnellOptionDlg(QWidget *parent = nullptr);

    QCheckBox *chkUseLobValueAsName;
    QPushButton *btnOKBtn, *btnCancelBtn;

private:
    void btnOKBtnClick();
};
