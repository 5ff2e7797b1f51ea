/*
 * Drives logon for one database type. The constructor builds the connection, tunnel and option
 * through the object factory and applies the option's type-wide settings once. Each logon path
 * (INI section, command-line parameters, modal form) loads settings into the option, applies them
 * to the connection and tunnel, then opens the connection. The INI path and the static Connect
 * share openTunnel and connectThroughTunnel, so a tunnel opened for a connection that fails to
 * open is closed again. After each path the option's AfterConnect runs on the connection. The form
 * is created lazily and shares the controller's tunnel and option.
 */
#include "db/UDBLogon.h"

#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBUtil.h"
#include "db/USSHConnection.h"
#include "platform/Exceptions.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"
#include "shell/ULog.h"

namespace {

// The type names listed in the unknown-type message; built once on the first call and kept for the
// program's life.
const QStringList &knownTypes()
{
    static const QStringList names = {
        QStringLiteral("Access"),     QStringLiteral("DB2"),    QStringLiteral("Sql Server"),
        QStringLiteral("Mysql"),      QStringLiteral("ODBC"),   QStringLiteral("Oracle"),
        QStringLiteral("PostgreSQL"), QStringLiteral("SQLite"), QStringLiteral("DBF")};
    return names;
}

// The tunnel's last forwarding failure, when there is one, tells more than
// the driver's "lost connection".
QString withTunnelError(const QString &message, TSSHConnection *tunnel)
{
    // An empty channel error leaves the driver message as it is; a non-empty one, say X, turns
    // "lost connection" into "lost connection (SSH tunnel: X)".
    const QString channel = tunnel->LastChannelError();
    return channel.isEmpty() ? message : message + QStringLiteral(" (SSH tunnel: ") + channel + QLatin1Char(')');
}

// Opens the tunnel to the connection's port and points the connection at its
// local end.
void openTunnel(TUniConnection *connection, TSSHConnection *tunnel, const QString &dbType)
{
    // A file or a data source has no port: refused before any SSH work.
    if (connection->Port() <= 0)
        throw Exception(QStringLiteral("A %1 logon has no database port for the SSH tunnel to forward to; only a "
                                       "logon to a database server (host and port) can use the tunnel.")
                            .arg(dbType));
    // DestPort must be set before Connect so the tunnel forwards to the database's own port.
    tunnel->DestPort = connection->Port();
    tunnel->Connect();
    connection->SetServer(QStringLiteral("127.0.0.1"));
    connection->SetPort(tunnel->LocalPort);
}

// Opens the connection. When that fails, a tunnel opened for it is closed
// again (no worker and no port left behind) and its failure joins the message.
void connectThroughTunnel(TUniConnection *connection, TSSHConnection *tunnel, bool usedTunnel)
{
    try {
        connection->Connect();
    } catch (const Exception &e) {
        // Without a tunnel the exception passes through untouched.
        if (!usedTunnel)
            throw;
        // The tunnel's error is read first, then the tunnel is closed so no forwarding is left
        // behind after a failed open.
        const QString message = withTunnelError(e.message(), tunnel);
        tunnel->Disconnect();
        // When the tunnel had nothing to add, a plain rethrow keeps the original exception object
        // and its exact type.
        if (message == e.message())
            throw;
        // A database error stays an EDatabaseError with the longer message, so callers that catch
        // that type still see it; any other Exception becomes a plain Exception.
        if (dynamic_cast<const EDatabaseError *>(&e))
            throw EDatabaseError(message);
        throw Exception(message);
    } catch (...) {
        // Failures that are not Exception objects get no extra message but still close the tunnel.
        if (usedTunnel)
            tunnel->Disconnect();
        throw;
    }
}

} // namespace

QString TDBLogon::LogonOptionClassName(const QString &dbType)
{
    // The constructor and GetLogonForm check that the derived class name is registered before
    // creating anything.
    return GetAdapterClassName(dbType, QStringLiteral("DBLogonOption"));
}

QString TDBLogon::LogonFormClassName(const QString &dbType)
{
    return GetAdapterClassName(dbType, QStringLiteral("LogonForm"));
}

TDBLogon::TDBLogon(const QString &dbType) : m_dbType(dbType)
{
    const QString optionClass = LogonOptionClassName(dbType);
    // Checking the option class first makes an unknown name fail with the list of types, before
    // any connection or tunnel exists.
    if (!TRttiUtil::IsRegistered(optionClass))
        throw Exception(QStringLiteral("Unknown database type \"%1\". The database types are: %2.")
                            .arg(dbType, knownTypes().join(QStringLiteral(", "))));
    m_connection.reset(TDBObjectFactory::CreateConnection(dbType));
    m_tunnel = std::make_unique<TSSHConnection>();
    // The option comes after the connection because BeforeConnect needs the connection.
    m_option.reset(TDBObjectFactory::CreateDBLogonOption(dbType));
    // The only time: connection options that hold for every logon of the type.
    m_option->BeforeConnect(m_connection.get());
}

TDBLogon::~TDBLogon()
{
    // The form goes first, while the option, tunnel and connection it was handed are still alive;
    // the tunnel is disconnected before it is freed, and the connection goes last.
    m_form = nullptr;
    m_formObject.reset();
    m_option.reset();
    if (m_tunnel)
        m_tunnel->Disconnect();
    m_tunnel.reset();
    m_connection.reset();
}

IDBLogonForm *TDBLogon::GetLogonForm()
{
    if (!m_form) {
        const QString formClass = LogonFormClassName(m_dbType);
        // Form classes may be unregistered; then the caller gets this message instead of a form.
        if (!TRttiUtil::IsRegistered(formClass))
            throw Exception(QStringLiteral("The logon form of %1 is not available in this mode.").arg(m_dbType));
        std::unique_ptr<TObject> object(TRttiUtil::CreateComponentByName(formClass));
        // The object stays in a unique_ptr until the cast succeeds, so an object of the wrong type
        // is freed when the exception leaves.
        auto *form = dynamic_cast<IDBLogonForm *>(object.get());
        if (!form)
            throw Exception(QStringLiteral("Cast Error: TComponent to TDBLogonForm, Real type: ")
                            + object->ClassName());
        // The tunnel and option are handed over once, at creation; the connection is handed over
        // on every call, which re-initialises the form.
        form->SetSSHConnection(m_tunnel.get());
        form->SetDBLogonOption(m_option.get());
        m_formObject = std::move(object);
        m_form = form;
    }
    m_form->SetConnection(m_connection.get());
    return m_form;
}

void TDBLogon::Connect(TDBLogonOption *option, TUniConnection *connection, TSSHConnection *tunnel)
{
    // Works on any option, connection and tunnel, not only this controller's; openTunnel raises
    // before anything is connected when the connection has no port.
    if (option->UseSSH)
        openTunnel(connection, tunnel, option->GetDBType());
    connectThroughTunnel(connection, tunnel, option->UseSSH);
}

void TDBLogon::ConnectAndRemember(TDBLogonOption *option, TUniConnection *connection, TSSHConnection *tunnel,
                                  const QString &role)
{
    // The option's values reach the connection and tunnel before connecting. Saving happens only
    // after a successful open: a raised error or a closed connection leaves nothing remembered.
    option->ApplyToConnectionAndSSH(connection, tunnel);
    Connect(option, connection, tunnel);
    if (!connection->Connected())
        return;
    // The connection key names the saved registry entry and is also recorded as the role's last
    // server.
    const QString key = option->GetConnectionKey(connection);
    option->SaveToRegistry(key);
    option->SetLastServer(key, role);
    TLog::GlobalLogger()->LogDebug(option->GetDescription());
}

bool TDBLogon::LogonFromIni(const QString &fileName, const QString &section)
{
    // New settings must reach a fresh session; the tunnel of an earlier
    // logon goes with it.
    Logoff();
    m_option->LoadFromIni(fileName, section);
    m_option->ApplyToConnectionAndSSH(m_connection.get(), m_tunnel.get());
    // Tunnel failures get their own "At SSH connect" wording, so they can be told apart from a
    // failure of the database open that follows.
    if (m_option->UseSSH) {
        try {
            openTunnel(m_connection.get(), m_tunnel.get(), m_option->GetDBType());
        } catch (const Exception &e) {
            throw Exception(QStringLiteral("Can not via ini login database ") + m_connection->Database()
                            + QStringLiteral(". At SSH connect: ") + e.message());
        }
    }
    try {
        connectThroughTunnel(m_connection.get(), m_tunnel.get(), m_option->UseSSH);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Can not via ini login database ") + m_connection->Database()
                        + QStringLiteral(". ") + e.message());
    }
    // The result is taken before AfterConnect, which runs whether or not the connection reports
    // open.
    const bool result = m_connection->Connected();
    m_option->AfterConnect(m_connection.get());
    return result;
}

bool TDBLogon::LogonFromParams(const QStringList &params)
{
    Logoff();
    m_option->LoadFromParams(params);
    m_option->ApplyToConnectionAndSSH(m_connection.get(), m_tunnel.get());
    // The command line has no SSH settings: this path never opens the tunnel.
    try {
        // Opened directly, not through connectThroughTunnel, since no tunnel is involved.
        m_connection->Connect();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Can not via cmd login database ") + m_connection->Database()
                        + QStringLiteral(". ") + e.message());
    }
    const bool result = m_connection->Connected();
    m_option->AfterConnect(m_connection.get());
    return result;
}

bool TDBLogon::LogonByDialog()
{
    IDBLogonForm *form = GetLogonForm();
    form->SetFormUseMode(fumSingleLogon);
    form->ShowModal();
    // The form's own button does the connecting; here only the outcome is read, so closing the
    // form without connecting returns false.
    const bool result = m_connection->Connected();
    // The option acts only on an open connection.
    m_option->AfterConnect(m_connection.get());
    return result;
}

void TDBLogon::Logoff()
{
    // The connection closes while the tunnel it may run through still carries it.
    m_connection->Disconnect();
    m_tunnel->Disconnect();
}

bool TDBLogon::IsConnected() const
{
    return m_connection->Connected();
}
