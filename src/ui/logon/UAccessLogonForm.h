#pragma once
// The logon form of Access: the database file, user and password.
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TBrowseEdit;

class TAccessLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TAccessLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    TBrowseEdit *edtAccessFile;
    QPushButton *btnNew;
    QLineEdit *edtUsername;
    QLineEdit *edtPassword;
    QCheckBox *chkSavePassword;
    QCheckBox *chkUseUnicode;

    static QString FileFilter() { return QStringLiteral("Access files (*.mdb;*.accdb)|*.mdb;*.accdb"); }

    void InitForm() override;
    bool ValidateInput() override;
    // A file that does not exist yet is created (where an Access engine exists).
    void BeforeConnect() override;
    QString GetConnectErrorHint() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    void btnNewClick();

private:
    QString FileName() const;
    void browse();
};
