#include "db/adapters/mysql/UMysqlDBLogonOption.h"

#include "db/USSHConnection.h"
#include "platform/URttiUtil.h"
#include "shell/ULog.h"

#include <QSqlError>
#include <QSqlQuery>

#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UMysqlDBLogonOption, TMysqlDBLogonOption)

TMysqlDBLogonOption::TMysqlDBLogonOption() : THostDBLogonOption(QStringLiteral("mysql_"), 3306) {}

QString TMysqlDBLogonOption::GetDBType() const
{
    return QStringLiteral("Mysql");
}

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
    // A database refusal leaves the server's value as it is and does not fail
    // the logon; anything else (a log file that cannot be written, say) is no
    // part of that bargain and reaches the caller.
    try {
        RaiseMaxAllowedPacket(connection);
    } catch (const EDatabaseError &e) {
        TLog::GlobalLogger()->LogDebug(QStringLiteral("max_allowed_packet set exception: ") + e.message());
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
    connection->keepPendingResults(); // no streamed result may be open on the connection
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
