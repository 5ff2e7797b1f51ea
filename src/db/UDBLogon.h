#pragma once
// The logon controller of one database type. It owns the type's connection,
// SSH tunnel, logon option and (created on first use, interactive mode only)
// logon form, and logs on from an INI section, from command-line parameters or
// through the form.
#include "db/UDBLogonFormIntf.h"
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

class TDBLogon : public TObject {
public:
    // Raises "Unknown database type ..." for a name without adapter classes.
    explicit TDBLogon(const QString &dbType);
    ~TDBLogon() override;
    TDBLogon(const TDBLogon &) = delete;
    TDBLogon &operator=(const TDBLogon &) = delete;

    QString GetDBType() const { return m_dbType; }
    TUniConnection *GetConnection() const { return m_connection.get(); }
    TSSHConnection *GetSSHConnection() const { return m_tunnel.get(); }
    TDBLogonOption *GetLogonOption() const { return m_option.get(); }
    // The type's logon form, created on first call; re-initialised by handing
    // it the connection.
    IDBLogonForm *GetLogonForm();

    bool LogonFromIni(const QString &fileName, const QString &section);
    bool LogonFromParams(const QStringList &params);
    bool LogonByDialog();
    // Closes the connection, then the tunnel.
    void Logoff();
    bool IsConnected() const;

    // The connect step every logon path shares: when the option asks for the
    // tunnel, open it to the connection's port and point the connection at its
    // local end; then open the connection. A failed open closes the tunnel
    // again.
    static void Connect(TDBLogonOption *option, TUniConnection *connection, TSSHConnection *tunnel);
    // Apply the option, connect, and when open save it as the type's last
    // saved logon (role "" in this program); logs the option's description.
    static void ConnectAndRemember(TDBLogonOption *option, TUniConnection *connection, TSSHConnection *tunnel,
                                   const QString &role = QString());
    // The class names a type's adapter classes have.
    static QString LogonOptionClassName(const QString &dbType);
    static QString LogonFormClassName(const QString &dbType);

private:
    QString m_dbType;
    std::unique_ptr<TUniConnection> m_connection;
    std::unique_ptr<TSSHConnection> m_tunnel;
    std::unique_ptr<TDBLogonOption> m_option;
    std::unique_ptr<TObject> m_formObject; // owns the form
    IDBLogonForm *m_form = nullptr;
};
