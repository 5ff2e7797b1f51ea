/*
 * Sets up and opens a QSqlDatabase for the server providers from a TUniConnection's settings.
 * OpenOnServer picks one helper by provider kind. Each helper fills the Qt connection's fields,
 * opens it, and returns the failure's text, or an empty string once it is open. CheckSqliteLogon
 * stands apart: it throws EDatabaseError before an SQLite file is opened, when the logon asks for
 * something that cannot be honoured.
 */
#include "platform/dac/UniConnectionOpen.h"
#include "platform/dac/DacInternal.h"

#include <QFileInfo>
#include <QSqlError>

namespace dac {

namespace {

QString openPostgresOrMysql(QSqlDatabase &db, const TUniConnection &c, const QString &title)
{
    const bool pg = c.ProviderKind() == TProviderKind::PostgreSQL;
    // A blank or whitespace-only server name becomes localhost; any other name is used trimmed.
    db.setHostName(c.Server().trimmed().isEmpty() ? QStringLiteral("localhost") : c.Server().trimmed());
    // A port of zero or less picks the provider's default. For example, Port()=0 with MySQL gives
    // 3306, and with PostgreSQL gives 5432.
    db.setPort(c.Port() > 0 ? c.Port() : pg ? 5432 : 3306);
    db.setDatabaseName(c.Database());
    db.setUserName(c.Username());
    db.setPassword(c.Password());
    // Each driver takes the 15-second connect timeout under its own option name, so the text is
    // chosen by provider.
    db.setConnectOptions(pg ? QStringLiteral("connect_timeout=15") : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
    if (!db.open())
        return QStringLiteral("Can not connect to %1: %2").arg(title, ErrorText(db.lastError()));
    return QString();
}

// ODBC, SQL Server and Access: through an ODBC connection text.
QString openOdbc(QSqlDatabase &db, const TUniConnection &c, const QString &title)
{
    const TProviderKind kind = c.ProviderKind();
    // A plain ODBC logon needs a data source in either Server or Database. SQL Server gets no such
    // check here.
    if (kind == TProviderKind::ODBC && c.Server().trimmed().isEmpty() && c.Database().trimmed().isEmpty())
        return QStringLiteral("Can not connect to ODBC: no data source name given");
    if (kind == TProviderKind::Access && c.Database().trimmed().isEmpty())
        return QStringLiteral("Can not connect to Access: no database file given");
    QString text = c.OdbcConnectionString();
    // The Qt driver puts "DSN=" before a text that names no DRIVER or SERVER.
    if (!text.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive)
        && !text.contains(QStringLiteral("SERVER="), Qt::CaseInsensitive)
        && text.startsWith(QStringLiteral("DSN="), Qt::CaseInsensitive))
        text = text.mid(4);
    db.setDatabaseName(text);
    if (db.open())
        return QString();
    const QString error = ErrorText(db.lastError());
    // Only Access gets a message naming its file and driver; every other kind reports the title
    // and the driver's error.
    if (kind != TProviderKind::Access)
        return QStringLiteral("Can not connect to %1: %2").arg(title, error);
    // The OdbcDriver option is named when set; otherwise the platform default from
    // AccessDriverName is named.
    const QString driver = c.SpecificOptions().Values(QStringLiteral("OdbcDriver"));
    return QStringLiteral("Can not connect to Access database \"%1\" through the ODBC driver \"%2\": %3")
        .arg(c.Database(), driver.isEmpty() ? AccessDriverName() : driver, error);
}

QString openOracle(QSqlDatabase &db, const TUniConnection &c)
{
    // Server wins as Oracle's connect name; Database is used only when Server is blank.
    db.setDatabaseName(c.Server().trimmed().isEmpty() ? c.Database() : c.Server());
    db.setUserName(c.Username());
    db.setPassword(c.Password());
    if (!db.open())
        return QStringLiteral("Can not connect to Oracle: %1").arg(ErrorText(db.lastError()));
    return QString();
}

QString openDb2(QSqlDatabase &db, const TUniConnection &c)
{
    // DB2 gets the whole ODBC connection text as its database name, with user and password set
    // apart.
    db.setDatabaseName(c.OdbcConnectionString());
    db.setUserName(c.Username());
    db.setPassword(c.Password());
    if (!db.open())
        return QStringLiteral("Can not connect to DB2: %1").arg(ErrorText(db.lastError()));
    return QString();
}

} // namespace

QString AccessDriverName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");
#else
    return QStringLiteral("MDBTools");
#endif
}

void CheckSqliteLogon(const TUniConnection &c)
{
    const QString &database = c.Database();
    if (database.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Can not open SQLite database: no database file given"));
    // The system SQLite has no encryption: a password would be ignored and
    // the logon look as if it had been checked.
    if (!c.Password().trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Can not open SQLite database \"%1\" with a password: only "
                                            "unencrypted SQLite files are opened; leave the password empty.")
                                 .arg(database));
    // Any non-empty EncryptionKey option is refused in the same way as a password.
    if (!c.SpecificOptions().Values(QStringLiteral("EncryptionKey")).isEmpty())
        throw EDatabaseError(
            QStringLiteral(
                "Can not open SQLite database \"%1\": encrypted databases are not supported by this SQLite library")
                .arg(database));
    const bool create = c.SpecificOptions().BoolValue(QStringLiteral("ForceCreateDatabase"));
    // The file must already exist unless the name is exactly ":memory:" or ForceCreateDatabase is
    // set. The name is tested untrimmed.
    if (database != u":memory:" && !create && !QFileInfo::exists(database))
        throw EDatabaseError(
            QStringLiteral("Can not open SQLite database \"%1\": the file does not exist").arg(database));
}

QString OpenOnServer(QSqlDatabase &db, const TUniConnection &c, const QString &title)
{
    switch (c.ProviderKind()) {
    case TProviderKind::PostgreSQL:
    case TProviderKind::MySQL: return openPostgresOrMysql(db, c, title);
    case TProviderKind::ODBC:
    case TProviderKind::SQLServer:
    case TProviderKind::Access: return openOdbc(db, c, title);
    case TProviderKind::Oracle: return openOracle(db, c);
    case TProviderKind::DB2: return openDb2(db, c);
    case TProviderKind::SQLite:
    case TProviderKind::DBF:
    case TProviderKind::Unknown: break;
    }
    // SQLite, DBF and Unknown leave db untouched and return an empty string, the same result as a
    // successful open.
    return QString();
}

}
