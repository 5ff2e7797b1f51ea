/*
 * Maps database type and provider names to adapter keys, display names and adapter class names,
 * builds the default key of a saved logon from a connection, and holds small checks for field
 * types and port texts.
 */
#include "db/UDBUtil.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"

// The first substring match wins, in lower case; anything unmatched comes back unchanged, a key
// such as "MsSql" included, so applying it to a key does no harm.
QString GetProviderKey(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("postgres")))
        return QStringLiteral("Postgres");
    if (lower.contains(QLatin1String("sql server")))
        return QStringLiteral("MsSql");
    if (lower.contains(QLatin1String("mysql")))
        return QStringLiteral("Mysql");
    if (lower.contains(QLatin1String("sqlite")))
        return QStringLiteral("Sqlite");
    if (lower.contains(QLatin1String("dbf")))
        return QStringLiteral("DBF");
    return name;
}

QString GetProviderDisplayName(const QString &key)
{
    if (key == QLatin1String("MsSql"))
        return QStringLiteral("SQL Server");
    if (key == QLatin1String("Mysql"))
        return QStringLiteral("MySQL");
    if (key == QLatin1String("Postgres"))
        return QStringLiteral("PostgreSQL");
    if (key == QLatin1String("Sqlite"))
        return QStringLiteral("SQLite");
    return key;
}

// Example: name "PostgreSQL 15" with kind "Dict" gives key "Postgres" and
// "UPostgresDict.TPostgresDict".
QString GetAdapterClassName(const QString &name, const QString &kind)
{
    const QString key = GetProviderKey(name);
    return QLatin1Char('U') + key + kind + QLatin1Char('.') + QLatin1Char('T') + key + kind;
}

QString GetConnectionDescription(const TUniConnection *connection)
{
    QString text;
    if (!connection->Username().isEmpty())
        text += connection->Username() + QLatin1Char('@');
    if (!connection->Server().isEmpty())
        text += connection->Server() + QLatin1Char(':');
    if (connection->Port() > 0)
        text += QString::number(connection->Port()) + QLatin1Char(':');
    text += connection->Database();
    // Only one colon is cut: user "sa", server "db1", port 5432 and an empty database give
    // "sa@db1:5432:", then "sa@db1:5432".
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

void ReopenDBFConnection(TUniConnection *connection)
{
    if (!connection || connection->ProviderName() != QLatin1String("DBF"))
        return;
    connection->Close();
    connection->Open();
}

bool IsNumericFieldType(TFieldType fieldType)
{
    switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint: return true;
    default: return false;
    }
}

int ParsePort(const QString &text, int fallback, const QString &label, const QString &where)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    // More than five characters can't be a valid port, and the limit also keeps toInt in range; a
    // sign or inner blank fails the digit test. Examples: " 080 " gives 80, while "70000" and
    // "+80" throw.
    bool digitsOnly = t.size() <= 5;
    for (QChar c : t)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int value = digitsOnly ? t.toInt() : 0;
    if (value < 1 || value > 65535)
        throw EConvertError(QStringLiteral("The %1 \"%2\" is not a whole number from 1 to 65535").arg(label, text)
                            + (where.isEmpty() ? QString() : QStringLiteral(": ") + where) + QLatin1Char('.'));
    return value;
}
