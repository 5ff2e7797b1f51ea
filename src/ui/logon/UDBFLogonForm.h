#pragma once
// The logon form of DBF: the folder of the tables and their format.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TBrowseEdit;

class TDBFLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TDBFLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    TBrowseEdit *edtDbfPath;
    QComboBox *cbbDBFFormat;
    QLineEdit *edtUsername;
    QLineEdit *edtPassword;
    QCheckBox *chkSavePassword;
    QCheckBox *chkUseUnicode;

    void InitForm() override;
    bool ValidateInput() override;
    void LoadFromOption() override;
    void SaveToOption() override;

private:
    void browse();
};
