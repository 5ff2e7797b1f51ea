#include "db/adapters/postgres/UPostgresDBLogonOption.h"

#include "platform/URttiUtil.h"
#include "shell/ULog.h"
#include "shell/USystemUtil.h"

#include <QSqlQuery>

#include "platform/dac/UniConnection.h"

QV_REGISTER_CLASS(UPostgresDBLogonOption, TPostgresDBLogonOption)

TPostgresDBLogonOption::TPostgresDBLogonOption() : THostDBLogonOption(QStringLiteral("postgres_"), 5432) {}

QString TPostgresDBLogonOption::GetDBType() const
{
    return QStringLiteral("PostgreSQL");
}

void TPostgresDBLogonOption::AfterConnect(TUniConnection *connection)
{
    if (!connection->Connected())
        return;
    // A database refusal keeps the encoding the session has and does not fail
    // the logon; anything else (a log file that cannot be written, say)
    // reaches the caller.
    try {
        CheckClientEncoding(connection);
    } catch (const EDatabaseError &e) {
        TLog::GlobalLogger()->LogDebug(QStringLiteral("client encoding check failed: ") + e.message());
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
    const QString server = firstValue(
        QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()"));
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
