#include "db/adapters/mysql/UMysqlDBLogonOption.h"

#include "db/URttiUtil.h"
#include "db/USSHConnection.h"
#include "shell/ULog.h"

#include <QSqlError>
#include <QSqlQuery>

#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UMysqlDBLogonOption, TMysqlDBLogonOption)

bool TMysqlDBLogonOption::Validate()
{
    if (Username.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Username.");
        return false;
    }
    if (Password.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Password.");
        return false;
    }
    if (Server.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Server (hostname or ip).");
        return false;
    }
    if (Port.isEmpty()) {
        ValidationMessage = QStringLiteral("Please enter Port.");
        return false;
    }
    return true;
}

void TMysqlDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Server", &Server}});
    Port = ReadRegPort(serverName);
    ReadRegStrings(serverName, {{"Username", &Username}, {"Database", &Database}});
}

void TMysqlDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Server", Server}});
    WriteRegPort(serverName, Port);
    WriteRegStrings(serverName, {{"Username", Username}, {"Database", Database}});
}

void TMysqlDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Server", &Server, {}},
                                       {"Port", &Port, QStringLiteral("3306")},
                                       {"Username", &Username, {}},
                                       {"Database", &Database, {}}});
}

void TMysqlDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section,
                    {{"Server", Server}, {"Port", Port}, {"Username", Username}, {"Database", Database}});
}

void TMysqlDBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("mysql_username"), QStringLiteral("username"));
    Password = ParamValue(params, QStringLiteral("mysql_password"), QStringLiteral("password"));
    Server = ParamValue(params, QStringLiteral("mysql_server"), QStringLiteral("server"));
    Database = ParamValue(params, QStringLiteral("mysql_database"), QStringLiteral("database"));
    Port = ParamValue(params, QStringLiteral("mysql_port"), QStringLiteral("port"));
    UseUnicode = ParamValue(params, QStringLiteral("mysql_unicode"), QStringLiteral("unicode"), true, true);
}

QString TMysqlDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("mysql_username"), Username},
                       {QStringLiteral("mysql_password"), Password},
                       {QStringLiteral("mysql_server"), Server},
                       {QStringLiteral("mysql_database"), Database},
                       {QStringLiteral("mysql_port"), Port},
                       {QStringLiteral("mysql_unicode"), UseUnicode}});
}

void TMysqlDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Server = connection->Server();
    Port = QString::number(connection->Port());
    Username = connection->Username();
    Password = connection->Password();
    Database = connection->Database();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TMysqlDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetServer(Server);
    connection->SetPort(PortOr(Port, 3306));
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetDatabase(Database);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}

QString TMysqlDBLogonOption::GetDBType() const { return QStringLiteral("Mysql"); }

void TMysqlDBLogonOption::LoadFromConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel)
{
    TDBLogonOption::LoadFromConnectionAndSSH(connection, tunnel);
    // Through a tunnel the connection holds the local end; the saved port is
    // the database's own.
    if (tunnel->IsConnected())
        Port = QString::number(tunnel->DestPort);
}

QString TMysqlDBLogonOption::GetConnectionKey(TUniConnection *connection)
{
    if (UseSSH)
        return QStringLiteral("SSH ") + Username + QLatin1Char('@') + SSHOption()->SSHHost + QLatin1Char(':') + Port
               + QLatin1Char(':') + Database;
    return TDBLogonOption::GetConnectionKey(connection);
}

void TMysqlDBLogonOption::AfterConnect(TUniConnection *connection)
{
    if (!connection->Connected())
        return;
    try {
        RaiseMaxAllowedPacket(connection);
    } catch (...) {
    }
    // A new session sees the raised global value.
    connection->Disconnect();
    connection->Connect();
}

void TMysqlDBLogonOption::RaiseMaxAllowedPacket(TUniConnection *connection)
{
    const qint64 wanted = 524288000; // 500 MB: room for large LOB values
    TLogger *log = TLog::GlobalLogger();
    qint64 current = 0;
    {
        QSqlQuery query(connection->SqlDatabase());
        if (query.exec(QStringLiteral("SHOW VARIABLES LIKE '%max_allowed_packet%'")) && query.next())
            current = query.value(1).toLongLong();
    }
    if (current >= wanted)
        return;
    QSqlQuery query(connection->SqlDatabase());
    if (query.exec(QStringLiteral("set global max_allowed_packet = ") + QString::number(wanted))) {
        log->LogDebug(QStringLiteral("set max_allowed_packet to ") + QString::number(wanted));
    } else {
        log->LogDebug(QStringLiteral("max_allowed_packet system value: ") + QString::number(current));
        log->LogDebug(QStringLiteral("max_allowed_packet set exception: ") + query.lastError().text());
    }
}
