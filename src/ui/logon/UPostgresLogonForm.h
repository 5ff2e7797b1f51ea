#pragma once
// The logon form of PostgreSQL: server, port, user, password and database,
// whose list comes from the server when it drops down.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TDropDownComboBox;
class TPostgresDBLogonOption;

class TPostgresLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TPostgresLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    QLineEdit *edServer;
    QLineEdit *edtPort;
    QLineEdit *edUsername;
    QLineEdit *edPassword;
    QCheckBox *chkSavePassword;
    TDropDownComboBox *cbbDatabase;
    QCheckBox *chkUseUnicode;

    void InitForm() override;
    // A logon without a database goes to the maintenance database "postgres":
    // the server would otherwise look for a database named as the user.
    void Connect() override;
    bool ValidateInput() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    void SetDefaults();
    void cbbDatabaseDropDown();
};
