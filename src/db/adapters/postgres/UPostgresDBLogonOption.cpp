#include "db/adapters/postgres/UPostgresDBLogonOption.h"

#include "db/URttiUtil.h"
#include "shell/ULog.h"
#include "shell/USystemUtil.h"

#include <QSqlQuery>

#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UPostgresDBLogonOption, TPostgresDBLogonOption)

bool TPostgresDBLogonOption::Validate()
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

void TPostgresDBLogonOption::LoadFromRegistry(const QString &serverName)
{
    TDBLogonOption::LoadFromRegistry(serverName);
    ReadRegStrings(serverName, {{"Server", &Server}});
    Port = ReadRegPort(serverName);
    ReadRegStrings(serverName, {{"Username", &Username}, {"Database", &Database}});
}

void TPostgresDBLogonOption::SaveToRegistry(const QString &serverName)
{
    TDBLogonOption::SaveToRegistry(serverName);
    WriteRegStrings(serverName, {{"Server", Server}});
    WriteRegPort(serverName, Port);
    WriteRegStrings(serverName, {{"Username", Username}, {"Database", Database}});
}

void TPostgresDBLogonOption::LoadFromIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::LoadFromIni(fileName, section);
    ReadIniStrings(fileName, section, {{"Server", &Server, {}},
                                       {"Port", &Port, QStringLiteral("5432")},
                                       {"Username", &Username, {}},
                                       {"Database", &Database, {}}});
}

void TPostgresDBLogonOption::SaveToIni(const QString &fileName, const QString &section)
{
    TDBLogonOption::SaveToIni(fileName, section);
    WriteIniStrings(fileName, section,
                    {{"Server", Server}, {"Port", Port}, {"Username", Username}, {"Database", Database}});
}

void TPostgresDBLogonOption::LoadFromParams(const QStringList &params)
{
    Username = ParamValue(params, QStringLiteral("postgres_username"), QStringLiteral("username"));
    Password = ParamValue(params, QStringLiteral("postgres_password"), QStringLiteral("password"));
    Server = ParamValue(params, QStringLiteral("postgres_server"), QStringLiteral("server"));
    Database = ParamValue(params, QStringLiteral("postgres_database"), QStringLiteral("database"));
    Port = ParamValue(params, QStringLiteral("postgres_port"), QStringLiteral("port"));
    UseUnicode = ParamValue(params, QStringLiteral("postgres_unicode"), QStringLiteral("unicode"), true, true);
}

QString TPostgresDBLogonOption::GetParamsText() const
{
    return ParamsText({{QStringLiteral("postgres_username"), Username},
                       {QStringLiteral("postgres_password"), Password},
                       {QStringLiteral("postgres_server"), Server},
                       {QStringLiteral("postgres_database"), Database},
                       {QStringLiteral("postgres_port"), Port},
                       {QStringLiteral("postgres_unicode"), UseUnicode}});
}

void TPostgresDBLogonOption::LoadFromConnection(TUniConnection *connection)
{
    Server = connection->Server();
    Port = QString::number(connection->Port());
    Username = connection->Username();
    Password = connection->Password();
    Database = connection->Database();
    UseUnicode = SpecificOption(connection, QStringLiteral("UseUnicode"));
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection *connection)
{
    connection->SetServer(Server);
    connection->SetPort(PortOr(Port, 5432));
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetDatabase(Database);
    SetSpecificOption(connection, QStringLiteral("UseUnicode"), UseUnicode);
}

QString TPostgresDBLogonOption::GetDBType() const { return QStringLiteral("PostgreSQL"); }

void TPostgresDBLogonOption::AfterConnect(TUniConnection *connection)
{
    if (!connection->Connected())
        return;
    try {
        CheckClientEncoding(connection);
    } catch (...) {
    }
}

void TPostgresDBLogonOption::CheckClientEncoding(TUniConnection *connection)
{
    TLogger *log = TLog::GlobalLogger();
    auto firstValue = [connection](const QString &sql) {
        QSqlQuery query(connection->SqlDatabase());
        return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
    };
    // The server's own idea of the current database: no name in the SQL text.
    const QString server = firstValue(QStringLiteral(
        "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()"));
    log->LogDebug(QStringLiteral("server encoding ") + server + QStringLiteral("."));
    const QString client = firstValue(QStringLiteral("SHOW CLIENT_ENCODING"));
    log->LogDebug(QStringLiteral("client encoding ") + client + QStringLiteral("."));
    log->LogDebug(QStringLiteral("system language ") + GetSystemLanguage() + QStringLiteral("."));
    log->LogDebug(QStringLiteral("use unicode ") + UseUnicode + QStringLiteral("."));
    if (server == QLatin1String("UTF8") && client != server) {
        QSqlQuery query(connection->SqlDatabase());
        const bool ok = query.exec(QStringLiteral("set client_encoding to ") + server);
        log->LogDebug(QStringLiteral("set client_encoding from ") + client + QStringLiteral(" to ") + server
                      + (ok ? QStringLiteral(", ok.") : QStringLiteral(", failed.")));
    }
}
