#pragma once
// The logon form of DB2: a catalogued database (Standard) or one reached by
// host and port (TCPIP), and the link to the CLI driver set-up.
#include "ui/logon/UDBLogonForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TConfigCliDlg;
class TRadioGroup;

class TDB2LogonForm : public TDBLogonForm {
    Q_OBJECT
public:
    explicit TDB2LogonForm(QWidget *parent = nullptr);
    ~TDB2LogonForm() override;

    QComboBox *cbbRecentDatabases;
    TRadioGroup *rgProtocol;
    QLabel *lblHostname;
    QLineEdit *edtHostname;
    QLabel *lblPort;
    QLineEdit *edtPort;
    QComboBox *edtServer;
    QLineEdit *edtUsername;
    QLineEdit *edtPassword;
    QCheckBox *chkSavePassword;
    QCheckBox *chkUseUnicode;
    QLabel *JvLinkLabel1;
    std::unique_ptr<TConfigCliDlg> CliDialog;

    void InitForm() override;
    bool ValidateInput() override;
    void LoadFromOption() override;
    void SaveToOption() override;
    bool IsTcpProtocol() const;
    void rgProtocolClick();
    void JvLinkLabel1Click();
};
