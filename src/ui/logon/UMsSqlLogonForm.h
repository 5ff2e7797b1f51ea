#pragma once
// The logon form of SQL Server: server, port, authentication and database,
// whose list comes from the server when it drops down.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TDropDownComboBox;

class TMsSqlLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TMsSqlLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    QLineEdit *edServer;
    QLineEdit *edtPort;
    QComboBox *cbbAuthentication;
    QLineEdit *edUsername;
    QLineEdit *edPassword;
    QCheckBox *chkSavePassword;
    TDropDownComboBox *cbbDatabase;

    void InitForm() override;
    bool ValidateInput() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    void SetDefaults();
    void cbbAuthenticationChange();
    void cbbDatabaseDropDown();
};
