#pragma once
// What the logon controller needs of a database type's logon form. The forms
// themselves are widgets (quorvane_ui); the core only sees this interface, so
// the command line runs without a display. A form class registers itself as
// "U<Key>LogonForm.T<Key>LogonForm" and derives from TObject and this.
#include <QString>

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

enum TFormUseMode { fumConfig = 0, fumSingleLogon = 1, fumMultiLogon = 2, fumSwitchLogon = 3 };

class IDBLogonForm {
public:
    virtual ~IDBLogonForm() = default;
    // Stores the connection and re-initialises the form (recent logons, defaults).
    virtual void SetConnection(TUniConnection *connection) = 0;
    virtual void SetSSHConnection(TSSHConnection *tunnel) = 0;
    virtual void SetDBLogonOption(TDBLogonOption *option) = 0;
    virtual void SetFormUseMode(TFormUseMode mode) = 0;
    // Shows the form modally; its own Connect button connects and closes it.
    virtual int ShowModal() = 0;
};
