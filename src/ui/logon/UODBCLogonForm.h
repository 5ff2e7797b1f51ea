#pragma once
// The logon form of ODBC: a data source of the machine or the user.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TODBCLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TODBCLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    QComboBox *cbbDSN;
    QLineEdit *edtUsername;
    QLineEdit *edtPassword;
    QCheckBox *chkSavePassword;
    QCheckBox *chkUseUnicode;

    void InitForm() override;
    bool ValidateInput() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    // The data sources of the machine, then those of the user, as the ODBC
    // driver manager lists them; a name defined in both is listed twice.
    void LoadDSNList();
    static QStringList DataSourceNames();
};
