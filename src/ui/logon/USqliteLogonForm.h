#pragma once
// The logon form of SQLite: the database file and its password.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TBrowseEdit;
class TSqliteDBLogonOption;

class TSqliteLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TSqliteLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    TBrowseEdit *edtSqliteFile;
    QPushButton *btnNew;
    QLineEdit *edtPassword;
    QCheckBox *chkSavePassword;
    QCheckBox *chkUseUnicode;

    static QString FileFilter() { return QStringLiteral("SQLite DB Files (*.db,*.db3,*.sqlite)|*.db;*.db3;*.sqlite"); }

    void InitForm() override;
    void Connect() override;
    bool ValidateInput() override;
    void BeforeConnect() override;
    QString GetConnectErrorHint() override;
    void LoadFromOption() override;
    void SaveToOption() override;

    void btnNewClick();
    // Creates an empty database file of the name in edtSqliteFile.
    void CreateNewDatabase();

private:
    TSqliteDBLogonOption *Option() const;
    QString FileName() const;
    void browse();
};
