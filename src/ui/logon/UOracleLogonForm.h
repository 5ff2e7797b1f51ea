#pragma once
// The logon form of Oracle: through the Oracle client by a net service alias
// (OCI), or directly by host, port and SID (TCP/IP).
#include "ui/logon/UDBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TRadioGroup;

class TOracleLogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TOracleLogonForm(QWidget *parent = nullptr);

    QComboBox *cbbRecentDatabases;
    TRadioGroup *rgProtocol;
    QLabel *lbl3;
    QLineEdit *edtServer;
    QLabel *lbl5;
    QLineEdit *edtPort;
    QComboBox *cbbAliases;
    QLineEdit *edtDatabase;
    QLineEdit *edtUsername;
    QLineEdit *edtPassword;
    QCheckBox *chkSavePassword;
    QComboBox *cbbConnectAs;
    QCheckBox *chkUseUnicode;

    void InitForm() override;
    bool ValidateInput() override;
    QString GetConnectErrorHint() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    void LoadAliases();
    void rgProtocolClick();

private:
    QLabel *lblDatabase;
};
