/*
 * Implements the data-access connection: a case-insensitive list of name=value options, three
 * process-wide hook maps guarded by one mutex, and TUniConnection. TUniConnection maps a provider
 * name to a kind and a Qt driver, opens a Qt connection under its own unique name on Connect, and
 * removes it on Disconnect or failure. Before ExecSQL, the transaction calls and ServerVersion's
 * queries run a statement, they call keepPendingResults, so the other attached queries read their
 * streaming rows into memory first. The hooks are looked up only under the key "dbf": the open
 * hook runs after the in-memory SQLite connection opens, the statement hook sees ExecSQL texts and
 * ROLLBACK, and the failure hook serves ExplainFailure.
 */
#include "platform/dac/UniConnection.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/DacInternal.h"
#include "platform/dac/DacNotices.h"
#include "platform/dac/UniConnectionOpen.h"
#include "platform/dac/UniQuery.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

// ---- TSpecificOptions -------------------------------------------------------

qsizetype TSpecificOptions::indexOf(const QString &name) const
{
    // Linear scan where the key is the text before the first '=', or the whole line when there is
    // none, compared without case; "useunicode" finds "UseUnicode=True", and the first match wins.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // -1 means absent, which Values, SetValue and Contains all rely on.
    return -1;
}

QString TSpecificOptions::Values(const QString &name) const
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        return QString();
    const QString &line = m_lines.at(i);
    const qsizetype eq = line.indexOf(u'=');
    // Everything after the first '=' is the value, so the line "a=b=c" gives "b=c" for "a"; a line
    // without '=' reads as empty, just like a missing name.
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void TSpecificOptions::SetValue(const QString &name, const QString &value)
{
    // An empty value removes the line rather than storing "name=", so Contains turns false again.
    const qsizetype i = indexOf(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    // Replacing keeps the line's place, so Lines() stays in first-set order, but the name takes
    // the casing of this call.
    const QString line = name + u'=' + value;
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines << line;
}

bool TSpecificOptions::Contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

bool TSpecificOptions::BoolValue(const QString &name, bool fallback) const
{
    // "TRUE" and " false " are read as words; otherwise an integer: "0" gives false and "-3" gives
    // true, while "yes" or "1.5" give the fallback.
    const QString v = Values(name).trimmed();
    if (v.isEmpty())
        return fallback;
    if (v.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n != 0 : fallback;
}

QStringList TSpecificOptions::Names() const
{
    QStringList names;
    // The text before the first '=' of each line, in stored order and casing.
    for (const QString &line : m_lines)
        names << line.section(u'=', 0, 0);
    return names;
}

// ---- provider registry --------------------------------------------------------

namespace {

// Numbers each connection's Qt connection name (qv_dac_0, qv_dac_1, ...); the atomic add keeps
// names distinct when connections are built on several threads.
QAtomicInt g_connectionCounter;

QHash<QString, TUniConnection::TOpenHook> &openHooks()
{
    // Built on first use; keys are trimmed lower-case provider names, read and written only while
    // g_hookMutex is held.
    static QHash<QString, TUniConnection::TOpenHook> hooks;
    return hooks;
}
QHash<QString, TUniConnection::TStatementHook> &statementHooks()
{
    static QHash<QString, TUniConnection::TStatementHook> hooks;
    return hooks;
}
QHash<QString, TUniConnection::TFailureHook> &failureHooks()
{
    static QHash<QString, TUniConnection::TFailureHook> hooks;
    return hooks;
}
// One non-recursive mutex guards all three hook maps.
QMutex g_hookMutex;

// Display names for Connect's messages; Unknown gives an empty title.
QString providerTitle(TProviderKind kind)
{
    switch (kind) {
    case TProviderKind::SQLite: return QStringLiteral("SQLite");
    case TProviderKind::PostgreSQL: return QStringLiteral("PostgreSQL");
    case TProviderKind::MySQL: return QStringLiteral("MySQL");
    case TProviderKind::ODBC: return QStringLiteral("ODBC");
    case TProviderKind::SQLServer: return QStringLiteral("SQL Server");
    case TProviderKind::Access: return QStringLiteral("Access");
    case TProviderKind::Oracle: return QStringLiteral("Oracle");
    case TProviderKind::DB2: return QStringLiteral("DB2");
    case TProviderKind::DBF: return QStringLiteral("DBF");
    case TProviderKind::Unknown: break;
    }
    return QString();
}

// "{...}" around values that hold characters with a meaning in ODBC strings.
QString odbcValue(const QString &value)
{
    // Braces are added when the value holds ';', '{', '}', '=' or leading or trailing spaces, and
    // a '}' inside is doubled: "a}b;c" becomes "{a}}b;c}".
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=')
        || value != value.trimmed()) {
        QString v = value;
        v.replace(u'}', QStringLiteral("}}"));
        return u'{' + v + u'}';
    }
    return value;
}

// The driver name used when the OdbcDriver option is empty.
QString sqlServerDriverName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}

} // namespace

namespace dac {

QString ErrorText(const QSqlError &error)
{
    // The first non-empty text of database, driver and general message wins, with a fixed text as
    // the last resort.
    QString text = error.databaseText().trimmed();
    // SQLite's text for "no error": the Qt driver refused the statement itself.
    if (text == u"not an error")
        text.clear();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return text;
}

} // namespace dac

// ---- TUniConnection -------------------------------------------------------------

TUniConnection::TUniConnection()
    : m_connectionName(QStringLiteral("qv_dac_%1").arg(g_connectionCounter.fetchAndAddOrdered(1)))
{
}

TUniConnection::TUniConnection(const QString &providerName) : TUniConnection()
{
    // The delegating constructor has already given the object its unique connection name.
    SetProviderName(providerName);
}

TUniConnection::~TUniConnection()
{
    // A throwing Disconnect is swallowed so destruction still reaches the loop that detaches every
    // registered query.
    try {
        Disconnect();
    } catch (...) {
    }
    for (TUniQuery *query : std::as_const(m_queries))
        query->detachConnection();
}

void TUniConnection::SetProviderName(const QString &name)
{
    // Only a different name (ignoring case) closes an open connection; "sqlite" after "SQLite"
    // keeps it open.
    if (name.compare(m_providerName, Qt::CaseInsensitive) != 0 && m_connected)
        Disconnect();
    m_providerName = name;
    const TProviderKind kind = ProviderKindOf(name);
    // m_kind is replaced only when the kind changes, so the database-specific kind chosen at an
    // ODBC connect survives setting the same provider again.
    if (kind != m_providerKind)
        m_kind = &TUniKind::Of(kind);
    m_providerKind = kind;
}

TProviderKind TUniConnection::ProviderKindOf(const QString &providerName)
{
    // Aliases are matched trimmed and lower-case; any other text is Unknown, which Connect
    // refuses.
    const QString p = providerName.trimmed().toLower();
    if (p == u"sqlite")
        return TProviderKind::SQLite;
    if (p == u"postgresql" || p == u"postgres")
        return TProviderKind::PostgreSQL;
    if (p == u"mysql" || p == u"mariadb")
        return TProviderKind::MySQL;
    if (p == u"odbc")
        return TProviderKind::ODBC;
    if (p == u"sql server" || p == u"sqlserver" || p == u"mssql")
        return TProviderKind::SQLServer;
    if (p == u"access")
        return TProviderKind::Access;
    if (p == u"oracle")
        return TProviderKind::Oracle;
    if (p == u"db2")
        return TProviderKind::DB2;
    if (p == u"dbf")
        return TProviderKind::DBF;
    return TProviderKind::Unknown;
}

TProviderKind TUniConnection::ProviderKind() const
{
    return m_providerKind;
}

namespace {
// The name the driver gives the database behind an ODBC connection.
QString odbcDbmsName(void *handle)
{
    SQLCHAR buffer[256] = {0};
    SQLSMALLINT length = 0;
    // A null handle or a failed call gives an empty name; the text is read up to its terminating
    // zero, at most 256 bytes.
    if (!handle
        || !SQL_SUCCEEDED(SQLGetInfo(static_cast<SQLHDBC>(handle), SQL_DBMS_NAME, buffer, sizeof(buffer), &length)))
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(buffer));
}
}

QString TUniConnection::QtDriverName(TProviderKind kind)
{
    switch (kind) {
    case TProviderKind::SQLite:
    // DBF runs on an in-memory SQLite connection, which its open hook prepares.
    case TProviderKind::DBF: return QStringLiteral("QSQLITE");
    case TProviderKind::PostgreSQL: return QStringLiteral("QPSQL");
    case TProviderKind::MySQL: return QStringLiteral("QMYSQL");
    case TProviderKind::ODBC:
    case TProviderKind::SQLServer:
    // SQL Server and Access reach their drivers through ODBC, with the text built by
    // OdbcConnectionString.
    case TProviderKind::Access: return QStringLiteral("QODBC");
    case TProviderKind::Oracle: return QStringLiteral("QOCI");
    case TProviderKind::DB2: return QStringLiteral("QDB2");
    case TProviderKind::Unknown: break;
    }
    return QString();
}

void TUniConnection::RegisterOpenHook(const QString &providerName, TOpenHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    // A later registration under the same normalised name replaces the earlier hook.
    openHooks().insert(providerName.trimmed().toLower(), std::move(hook));
}

void TUniConnection::RegisterStatementHook(const QString &providerName, TStatementHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    statementHooks().insert(providerName.trimmed().toLower(), std::move(hook));
}

bool TUniConnection::RunStatementHook(const QString &sql)
{
    if (ProviderKind() != TProviderKind::DBF)
        return false;
    // The hook is copied under the lock and called after it is released, so a hook that itself
    // runs ExecSQL, which takes the same non-recursive mutex, does not deadlock.
    TStatementHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = statementHooks().value(QStringLiteral("dbf"));
    }
    return hook && hook(*this, sql);
}

void TUniConnection::RegisterFailureHook(const QString &providerName, TFailureHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    failureHooks().insert(providerName.trimmed().toLower(), std::move(hook));
}

QString TUniConnection::ExplainFailure(const QString &message) const
{
    if (ProviderKind() != TProviderKind::DBF)
        return message;
    // Same copy-then-call pattern as RunStatementHook; without a hook the message is returned
    // unchanged.
    TFailureHook hook;
    {
        QMutexLocker lock(&g_hookMutex);
        hook = failureHooks().value(QStringLiteral("dbf"));
    }
    return hook ? hook(*this, message) : message;
}

QString TUniConnection::OdbcConnectionString() const
{
    const TProviderKind kind = ProviderKind();
    QStringList parts;
    if (kind == TProviderKind::SQLServer) {
        QString driver = m_options.Values(QStringLiteral("OdbcDriver"));
        if (driver.isEmpty())
            driver = sqlServerDriverName();
        QString host = m_server.trimmed();
        int port = m_port;
        const qsizetype comma = host.indexOf(u',');
        // "host,port": the port written after the comma is used only when no Port is set; Server
        // "db1, 1433" with Port 0 gives SERVER=db1;PORT=1433, while with Port 1500 the 1433 is
        // dropped but the host is still cut.
        if (comma >= 0) { // "host,port" as SQL Server tools write it
            bool ok = false;
            const int p = host.mid(comma + 1).trimmed().toInt(&ok);
            if (ok && port <= 0)
                port = p;
            host = host.left(comma).trimmed();
        }
        if (host.isEmpty())
            host = QStringLiteral("localhost");
        parts << QStringLiteral("DRIVER={%1}").arg(driver) << QStringLiteral("SERVER=") + odbcValue(host);
        if (port > 0)
            parts << QStringLiteral("PORT=%1").arg(port);
        if (!m_database.isEmpty())
            parts << QStringLiteral("DATABASE=") + odbcValue(m_database);
        // With the Authentication option set to auWindows, neither UID nor PWD is written.
        const bool windowsAuth =
            m_options.Values(QStringLiteral("Authentication")).compare(u"auWindows", Qt::CaseInsensitive) == 0;
        if (windowsAuth) {
            parts << QStringLiteral("Trusted_Connection=Yes");
        } else {
            if (!m_username.isEmpty())
                parts << QStringLiteral("UID=") + odbcValue(m_username);
            if (!m_password.isEmpty())
                parts << QStringLiteral("PWD=") + odbcValue(m_password);
        }
#ifndef Q_OS_WIN
        // Extra keywords for the FreeTDS driver used off Windows.
        parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
#endif
        return parts.join(u';');
    }
    if (kind == TProviderKind::Access) {
        QString driver = m_options.Values(QStringLiteral("OdbcDriver"));
        if (driver.isEmpty())
            driver = dac::AccessDriverName();
        // For Access the database is the file path, passed as DBQ.
        parts << QStringLiteral("DRIVER={%1}").arg(driver) << QStringLiteral("DBQ=") + odbcValue(m_database);
        if (!m_username.isEmpty())
            parts << QStringLiteral("UID=") + odbcValue(m_username);
        if (!m_password.isEmpty())
            parts << QStringLiteral("PWD=") + odbcValue(m_password);
        return parts.join(u';');
    }
    if (kind == TProviderKind::DB2) {
        // The DB2 CLI reads the same keyword=value text; a catalogued
        // database (no host) is named alone.
        if (m_server.trimmed().isEmpty())
            return m_database;
        // With a host, UID and PWD are always written, even when empty, and the port defaults to
        // 50000.
        parts << QStringLiteral("DATABASE=") + odbcValue(m_database)
              << QStringLiteral("HOSTNAME=") + odbcValue(m_server.trimmed())
              << QStringLiteral("PORT=%1").arg(m_port > 0 ? m_port : 50000) << QStringLiteral("PROTOCOL=TCPIP")
              << QStringLiteral("UID=") + odbcValue(m_username) << QStringLiteral("PWD=") + odbcValue(m_password);
        return parts.join(u';');
    }
    // ODBC: the data source name (or a whole connection string) is in
    // Server; Database serves when Server is empty.
    const QString source = (m_server.trimmed().isEmpty() ? m_database : m_server).trimmed();
    // A source holding '=' is taken as a whole connection string and kept as is; otherwise it
    // names a DSN.
    if (source.contains(u'='))
        parts << source;
    else
        parts << QStringLiteral("DSN=") + odbcValue(source);
    // UID and PWD are added only when the given text has none; Server "DSN=x;UID=a" with Username
    // "b" keeps UID=a alone.
    if (!m_username.isEmpty() && !source.contains(QStringLiteral("UID="), Qt::CaseInsensitive))
        parts << QStringLiteral("UID=") + odbcValue(m_username);
    if (!m_password.isEmpty() && !source.contains(QStringLiteral("PWD="), Qt::CaseInsensitive))
        parts << QStringLiteral("PWD=") + odbcValue(m_password);
    return parts.join(u';');
}

void TUniConnection::fail(QSqlDatabase &db, const QString &message)
{
    // Drop the caller's handle first, so the Qt connection can be removed cleanly.
    db.close();
    // The caller's copy is dropped before removeDatabase so no handle still refers to the
    // connection being removed.
    db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    m_connected = false;
    // Always throws, after the state says not connected.
    throw EDatabaseError(message);
}

void TUniConnection::openSqlite(QSqlDatabase &db, bool inMemory)
{
    // Waits up to 5000 ms on a locked database file instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // DBF passes inMemory=true and gets an in-memory database; only SQLite opens the file in
    // m_database.
    db.setDatabaseName(inMemory ? QStringLiteral(":memory:") : m_database);
    if (!db.open())
        fail(db,
             QStringLiteral("Can not open SQLite database \"%1\": %2").arg(m_database, dac::ErrorText(db.lastError())));
    if (!inMemory) {
        // The driver opens lazily; reading the schema tells a non-database file.
        QSqlQuery probe(db);
        // A missing or non-database file may still open; reading sqlite_master is what makes it
        // fail here.
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            const QString text = dac::ErrorText(probe.lastError());
            // The probe is dropped before fail, so no query still holds the connection fail
            // removes.
            probe = QSqlQuery();
            fail(db, QStringLiteral("Can not open SQLite database \"%1\": %2").arg(m_database, text));
        }
    }
}

void TUniConnection::Connect()
{
    // Connect order: every check that can refuse runs before addDatabase, so a refusal leaves no
    // Qt connection registered.
    if (m_connected)
        return;
    const TProviderKind kind = ProviderKind();
    if (kind == TProviderKind::Unknown)
        throw EDatabaseError(QStringLiteral("Unknown provider name \"%1\"").arg(m_providerName));
    const QString title = providerTitle(kind);
    const QString driver = QtDriverName(kind);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EDatabaseError(
            QStringLiteral(
                "Can not connect to %1: the Qt database driver \"%2\" for %1 is not installed on this machine.")
                .arg(title, driver));

    if (kind == TProviderKind::SQLite)
        dac::CheckSqliteLogon(*this);
    TOpenHook hook;
    // A DBF connection without a registered open hook is refused before anything opens.
    if (kind == TProviderKind::DBF) {
        QMutexLocker lock(&g_hookMutex);
        hook = openHooks().value(QStringLiteral("dbf"));
        if (!hook)
            throw EDatabaseError(
                QStringLiteral("Can not connect to DBF: the DBF engine is not available in this build"));
    }

    // Registered under this object's unique name, which Disconnect, SqlDatabase and fail look up.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
    if (kind == TProviderKind::SQLite || kind == TProviderKind::DBF)
        openSqlite(db, kind == TProviderKind::DBF);
    else if (const QString failure = dac::OpenOnServer(db, *this, title); !failure.isEmpty())
        fail(db, failure);
    // Connected is set before the open hook runs, so statements the hook runs through this object
    // find an open connection.
    m_connected = true;
    m_inTransaction = false;
    dac::RouteNotices(PostgresHandle());
    // Through plain ODBC the kind is chosen by the DBMS name the driver reports, so a data source
    // in front of PostgreSQL gets PostgreSQL's rules.
    m_kind = kind == TProviderKind::ODBC ? &TUniKind::OfOdbcDatabase(odbcDbmsName(OdbcHandle())) : &TUniKind::Of(kind);
    if (hook) {
        try {
            hook(*this);
        } catch (const Exception &e) {
            // A failing open hook undoes the whole connect; only the hook's Exception is turned
            // into EDatabaseError.
            Disconnect();
            throw EDatabaseError(e.message());
        }
    }
}

void TUniConnection::Disconnect()
{
    // Statements are released first, so no query keeps the Qt connection in use when it is
    // removed.
    for (TUniQuery *query : std::as_const(m_queries))
        query->releaseStatement();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (m_inTransaction && db.isOpen())
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    // Also serves when nothing was open, so the destructor and SetConnected(false) may always call
    // it.
    m_connected = false;
    m_inTransaction = false;
}

bool TUniConnection::Connected() const
{
    return m_connected;
}

QSqlDatabase TUniConnection::SqlDatabase() const
{
    if (!m_connected)
        throw EDatabaseError(QStringLiteral("Connection is not open"));
    // open=false: returns the registered connection without trying to reopen it.
    return QSqlDatabase::database(m_connectionName, false);
}

sqlite3 *TUniConnection::SqliteHandle() const
{
    if (!m_connected)
        return nullptr;
    const TProviderKind kind = ProviderKind();
    if (kind != TProviderKind::SQLite && kind != TProviderKind::DBF)
        return nullptr;
    const QVariant v = SqlDatabase().driver()->handle();
    // The handle is trusted only when the driver names its type "sqlite3*".
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void *TUniConnection::OdbcHandle() const
{
    if (!m_connected || QtDriverName(ProviderKind()) != u"QODBC")
        return nullptr;
    const QVariant v = SqlDatabase().driver()->handle();
    // The driver hands out its HDBC as a plain pointer.
    if (!v.isValid() || v.metaType().sizeOf() != int(sizeof(void *)))
        return nullptr;
    return *static_cast<void *const *>(v.constData());
}

namespace {
// The pointer the Qt driver hands out as its handle, when it has one of these type names.
template <typename T>
T *driverHandle(const QVariant &v, const char *name, const char *structName)
{
    // The driver's handle type may be named by the typedef or by the struct; either spelling is
    // accepted.
    if (!v.isValid() || (qstrcmp(v.typeName(), name) != 0 && qstrcmp(v.typeName(), structName) != 0))
        return nullptr;
    return *static_cast<T *const *>(v.constData());
}
}

pg_conn *TUniConnection::PostgresHandle() const
{
    if (!m_connected || ProviderKind() != TProviderKind::PostgreSQL)
        return nullptr;
    return driverHandle<pg_conn>(SqlDatabase().driver()->handle(), "PGconn*", "pg_conn*");
}

st_mysql *TUniConnection::MysqlHandle() const
{
    if (!m_connected || ProviderKind() != TProviderKind::MySQL)
        return nullptr;
    return driverHandle<st_mysql>(SqlDatabase().driver()->handle(), "MYSQL*", "st_mysql*");
}

bool TUniConnection::EngineInTransaction()
{
    return m_connected && Kind().InTransaction(*this);
}

QString TUniConnection::ServerVersion()
{
    if (!m_connected)
        return QString();
    // First column of the first row, or empty when the statement fails or returns no row.
    auto first = [this](const QString &sql) {
        keepPendingResults();
        QSqlQuery q(SqlDatabase());
        if (q.exec(sql) && q.next())
            return q.value(0).toString();
        return QString();
    };
    switch (ProviderKind()) {
    case TProviderKind::SQLite:
    // For SQLite and DBF this is the version of the linked SQLite library.
    case TProviderKind::DBF: return QString::fromLatin1(sqlite3_libversion());
    case TProviderKind::PostgreSQL: return first(QStringLiteral("show server_version"));
    case TProviderKind::MySQL: return first(QStringLiteral("select version()"));
    case TProviderKind::Oracle: return first(QStringLiteral("select banner from v$version where rownum = 1"));
    case TProviderKind::DB2: return first(QStringLiteral("select service_level from sysibmadm.env_inst_info"));
    case TProviderKind::ODBC:
    case TProviderKind::SQLServer:
    case TProviderKind::Access: {
        // ODBC-based kinds ask the driver (SQL_DBMS_VER) instead of running a statement.
        SQLHDBC hdbc = static_cast<SQLHDBC>(OdbcHandle());
        if (!hdbc)
            return QString();
        SQLCHAR buffer[256] = {0};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_VER, buffer, sizeof(buffer), &length)))
            return QString::fromUtf8(reinterpret_cast<const char *>(buffer)).trimmed();
        return QString();
    }
    case TProviderKind::Unknown: break;
    }
    return QString();
}

QString TUniConnection::ClientVersion() const
{
    // Only the SQLite library gives a client version; other kinds return empty.
    switch (ProviderKind()) {
    case TProviderKind::SQLite:
    case TProviderKind::DBF: return QString::fromLatin1(sqlite3_libversion());
    default: return QString();
    }
}

void TUniConnection::StartTransaction()
{
    // Fetched first so a closed connection raises "Connection is not open" before the nesting
    // check.
    QSqlDatabase db = SqlDatabase();
    // Nested StartTransaction is refused; use Savepoint inside a transaction.
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    keepPendingResults();
    if (!db.transaction())
        dac::RaiseDatabaseError(QStringLiteral("Can not start a transaction: %1").arg(dac::ErrorText(db.lastError())),
                                db.lastError(), this);
    m_inTransaction = true;
}

void TUniConnection::Commit()
{
    QSqlDatabase db = SqlDatabase();
    // Commit with no transaction of our own does nothing; a failed commit raises and leaves the
    // flag set.
    if (!m_inTransaction)
        return;
    keepPendingResults();
    if (!db.commit())
        dac::RaiseDatabaseError(QStringLiteral("Can not commit: %1").arg(dac::ErrorText(db.lastError())),
                                db.lastError(), this);
    m_inTransaction = false;
}

void TUniConnection::Rollback()
{
    QSqlDatabase db = SqlDatabase();
    if (!m_inTransaction)
        return;
    // The DBF statement hook sees the rollback first; its result is ignored and the driver
    // rollback still runs.
    RunStatementHook(QStringLiteral("ROLLBACK"));
    keepPendingResults();
    // The flag is cleared before the driver call, so even after a failed rollback StartTransaction
    // is allowed again.
    m_inTransaction = false;
    if (!db.rollback())
        dac::RaiseDatabaseError(QStringLiteral("Can not roll back: %1").arg(dac::ErrorText(db.lastError())),
                                db.lastError(), this);
}

namespace {
QString savepointName(const QString &name)
{
    QString out;
    for (const QChar c : name)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' ? c : u'_';
    if (out.isEmpty() || out.at(0).isDigit())
        out.prepend(QStringLiteral("sp_"));
    return out;
}
}

void TUniConnection::Savepoint(const QString &name)
{
    const QString n = savepointName(name);
    // SQL Server names savepoints with SAVE TRANSACTION; the others use standard SAVEPOINT.
    ExecSQL(ProviderKind() == TProviderKind::SQLServer ? QStringLiteral("SAVE TRANSACTION ") + n
                                                       : QStringLiteral("SAVEPOINT ") + n);
}

void TUniConnection::RollbackToSavepoint(const QString &name)
{
    const QString n = savepointName(name);
    ExecSQL(ProviderKind() == TProviderKind::SQLServer ? QStringLiteral("ROLLBACK TRANSACTION ") + n
                                                       : QStringLiteral("ROLLBACK TO SAVEPOINT ") + n);
}

void TUniConnection::ReleaseSavepoint(const QString &name)
{
    const TProviderKind kind = ProviderKind();
    if (kind == TProviderKind::SQLServer || kind == TProviderKind::Oracle)
        return; // these servers release savepoints with the transaction
    // The name goes through the same mapping as Savepoint so the two texts match.
    ExecSQL(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(name));
}

int TUniConnection::ExecSQL(const QString &sql)
{
    // When the hook ran the statement itself, the driver never sees it and 0 rows are reported.
    if (RunStatementHook(sql))
        return 0;
    keepPendingResults();
    QSqlQuery q(SqlDatabase());
    if (!q.exec(sql))
        dac::RaiseDatabaseError(dac::ErrorText(q.lastError()), q.lastError(), this);
    // -1 when the driver cannot tell the count.
    return q.numRowsAffected();
}

void TUniConnection::attachQuery(TUniQuery *query)
{
    // A query is listed once however often it attaches.
    if (!m_queries.contains(query))
        m_queries << query;
}

void TUniConnection::detachQuery(TUniQuery *query)
{
    m_queries.removeAll(query);
}

void TUniConnection::keepPendingResults(const TUniQuery *except)
{
    // ODBC drivers without several active statements per connection (SQL
    // Server without MARS) refuse a statement while a result is open.
    const TProviderKind kind = ProviderKind();
    // MySQL forward-only selects stream: the client library refuses any other
    // statement until such a result is read to its end.
    if (kind != TProviderKind::PostgreSQL && kind != TProviderKind::MySQL && kind != TProviderKind::ODBC
        && kind != TProviderKind::SQLServer && kind != TProviderKind::Access)
        return;
    // except lets a query that is about to run its own statement skip buffering itself.
    for (TUniQuery *query : std::as_const(m_queries))
        if (query != except)
            query->bufferPendingRows();
}
