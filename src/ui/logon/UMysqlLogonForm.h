#pragma once
// The logon form of MySQL and MariaDB: the server on one page, the SSH
// tunnel on the other. A logon without a database takes the first
// non-system database of the server.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;
class TDropDownComboBox;

class TMysqlLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TMysqlLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    QTabWidget *pgc1;
    QWidget *tsMysql;
    QWidget *tsSSH;
    QLineEdit *edServer;
    QLineEdit *edPort;
    QLineEdit *edUsername;
    QLineEdit *edPassword;
    QCheckBox *chkSavePassword;
    TDropDownComboBox *cbbDatabase;
    QCheckBox *chkUseUnicode;
    QCheckBox *chkUseSSH;
    QLineEdit *edSSHHost;
    QSpinBox *seSSHPort;
    QLineEdit *edSSHUserName;
    QLineEdit *edSSHPassword;
    QCheckBox *chkSSHSavePassword;

    void InitForm() override;
    void Connect() override;
    bool ValidateInput() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    void SetDefaults();
    void ChooseDefaultDatabase();
    void cbbDatabaseDropDown();
    void chkUseSSHClick();
    void UpdateSSHControls();

    // The first database that is not one of the server's own, else the first.
    static QString DefaultDatabase(const QStringList &names);

private:
    bool refuseOnSSHPage(QWidget *control, const QString &message);
};
