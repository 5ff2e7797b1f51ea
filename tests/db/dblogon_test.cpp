// Command-line style logons (parameters, a task file's [SourceDB] section)
// against the live servers, through the SSH tunnel, and their failures.
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "db/USSHConnection.h"
#include "platform/Exceptions.h"
#include "platform/URegistry.h"
#include "platform/dac/UniConnection.h"
#include "shell/UCryptUtil.h"
#include "shell/UFileLogAppender.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"
#include "support/Errors.h"
#include "support/LiveServers.h"
#include "support/TestEnv.h"
#include "support/UnwritableConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs the query on the connection's Qt database handle and returns the first column of the first
// row as text. If exec fails or the result has no row, it returns "failed: " plus the driver's
// error text. A mismatch in EXPECT_EQ then shows the database's reason instead of an empty value.
QString scalar(TUniConnection *connection, const QString &sql)
{
    QSqlQuery q(connection->SqlDatabase());
    // An empty result set also counts as failure. The error text may then be empty, which leaves
    // just "failed: ".
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("failed: ") + q.lastError().text();
    return q.value(0).toString();
}

// Writes a task file holding a [Task] section and then a [SourceDB] section, with CRLF line ends,
// and returns its path. The caller's text is placed last, so each of its keys must end in CRLF.
// toLatin1 turns any character outside Latin-1 into '?', so section values must stay within
// Latin-1.
QString writeTask(const QString &section)
{
    const QString file = QDir(testenv::makeTempDir(QStringLiteral("task"))).filePath(QStringLiteral("run.ilt"));
    QFile f(file);
    // EXPECT rather than ASSERT, because gtest's ASSERT_* can only be used in functions returning
    // void and this one returns the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Task]\r\nTable=t\r\n[SourceDB]\r\n%1").arg(section).toLatin1());
    return file;
}

using testenv::errorOf;
using testenv::LimitedMariaDbUser;

// Makes the test SSH server known to TSSHConnection by truncating its known-hosts file and writing
// one "[host]:port type key" line. The key comes from the server's ed25519 public key file, so
// only this server is trusted afterwards. The helper returns void so that ASSERT_TRUE can be used
// in it.
void trustTestSshServer()
{
    QFile pub(QDir(testenv::serversDir()).filePath(QStringLiteral("ssh_host_ed25519_key.pub")));
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    // The .pub file holds "type base64-key [comment]" separated by spaces, so parts 0 and 1 are
    // the key type and the key. value() yields an empty array if a part is missing.
    const QList<QByteArray> parts = pub.readAll().trimmed().split(' ');
    QFile f(TSSHConnection::KnownHostsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[%1]:%2 %3 %4\n")
                .arg(testenv::ssh().host)
                .arg(testenv::ssh().port)
                .arg(QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)))
                .toLatin1());
}

// SSH keys for a [SourceDB] section, appended after the database keys. The password is stored
// encrypted and flagged with SSHPasswordEncrypted=1, so reading it back takes the decrypting path.
QString sshSection()
{
    const auto ssh = testenv::ssh();
    return QStringLiteral(
               "UseSSH=1\r\nSSHHost=%1\r\nSSHPort=%2\r\nSSHUserName=%3\r\nSSHPasswordEncrypted=1\r\nSSHPassword=%4\r\n")
        .arg(ssh.host)
        .arg(ssh.port)
        .arg(ssh.user, EncryptPassword(ssh.password));
}

} // namespace

// Each case logs on through LogonFromParams, checks that the connection reports connected and
// answers its query with "1", and that Logoff disconnects it. The names are type-prefixed except
// for Mysql, which shows that bare names are accepted too.
TEST(DBLogon, FromParamsReachesEveryLiveServer)
{
    const auto pg = testenv::postgres();
    const auto my = testenv::mariadb();
    // The Mysql case logs on as this object's user rather than as the server's main account.
    LimitedMariaDbUser limited;
    const QString sqliteFile = QDir(testenv::makeTempDir()).filePath(QStringLiteral("cmd.db"));
    QFile(sqliteFile).open(QIODevice::WriteOnly); // an empty file is an empty database
    struct Case {
        QString type;
        QStringList params;
        QString sql;
    };
    const QList<Case> cases = {
        {"SQLite", {"sqlite_database=" + sqliteFile}, "select sqlite_version() is not null"},
        {"PostgreSQL",
         {"postgres_server=" + pg.host, "postgres_port=" + QString::number(pg.port), "postgres_username=" + pg.user,
          "postgres_password=" + pg.password, "postgres_database=" + pg.database},
         "select 1"},
        // Unprefixed names work where the type allows them.
        {"Mysql",
         {"server=" + my.host, "port=" + QString::number(my.port), "username=" + limited.name,
          "password=" + limited.password, "database=" + my.database},
         "select 1"},
        {"ODBC",
         {"ODBC_server=" + testenv::odbcPostgresDsn(), "ODBC_username=" + pg.user, "ODBC_password=" + pg.password},
         "select 1"},
    };
    // SCOPED_TRACE tags every failure inside the loop with the database type of the case that
    // produced it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        TDBLogon logon(c.type);
        EXPECT_TRUE(logon.LogonFromParams(c.params));
        EXPECT_TRUE(logon.IsConnected());
        // SQLite yields 1 for a true comparison, so every case can be checked against the same
        // "1".
        EXPECT_EQ(scalar(logon.GetConnection(), c.sql), QStringLiteral("1"));
        logon.Logoff();
        EXPECT_FALSE(logon.IsConnected());
    }
    // Logon and Logoff leave the SQLite database file in place.
    EXPECT_TRUE(QFile::exists(sqliteFile));
}

// Does the same as the parameter test through a task file's [SourceDB] section. Server types store
// their password encrypted with PasswordEncrypted=1. The ODBC case gives a plain Password with no
// flag, which covers the unencrypted read. No section sets UseSSH, so the tunnel object must stay
// unconnected.
TEST(DBLogon, FromTaskFileSectionReachesEveryLiveServer)
{
    const auto pg = testenv::postgres();
    const auto my = testenv::mariadb();
    LimitedMariaDbUser limited;
    const QString sqliteFile = QDir(testenv::makeTempDir()).filePath(QStringLiteral("ini.db"));
    QFile(sqliteFile).open(QIODevice::WriteOnly);
    // Builds the shared key block of the server types. Port goes through its own arg() because it
    // is an int.
    auto serverSection = [](const QString &server, int port, const QString &user, const QString &password,
                            const QString &database) {
        return QStringLiteral(
                   "Server=%1\r\nPort=%2\r\nUsername=%3\r\nPasswordEncrypted=1\r\nPassword=%4\r\nDatabase=%5\r\n")
            .arg(server)
            .arg(port)
            .arg(user, EncryptPassword(password), database);
    };
    const QList<QPair<QString, QString>> cases = {
        {"SQLite", "DBType=Sqlite\r\nDatabase=" + sqliteFile + "\r\n"},
        {"PostgreSQL", "DBType=PostgreSQL\r\n" + serverSection(pg.host, pg.port, pg.user, pg.password, pg.database)},
        {"Mysql", "DBType=Mysql\r\n" + serverSection(my.host, my.port, limited.name, limited.password, my.database)},
        {"ODBC",
         QStringLiteral("DBType=ODBC\r\nServer=%1\r\nUsername=%2\r\nPassword=%3\r\n")
             .arg(testenv::odbcPostgresDsn(), pg.user, pg.password)},
    };
    for (const auto &[type, section] : cases) {
        SCOPED_TRACE(type.toStdString());
        TDBLogon logon(type);
        // Each case gets a task file of its own, written just before the logon reads it.
        EXPECT_TRUE(logon.LogonFromIni(writeTask(section), QStringLiteral("SourceDB")));
        EXPECT_EQ(scalar(logon.GetConnection(), QStringLiteral("select 1")), QStringLiteral("1"));
        // GetSSHConnection returns an object even when no tunnel is used, so it can be asked
        // whether it is connected.
        EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());
        logon.Logoff();
    }
}

// 524288000 is 500 × 1024 × 1024 and 268435456 is 256 × 1024 × 1024. A server value at or above
// wanted is treated as raised already, and in that case the logon writes no max_allowed_packet
// line.
TEST(DBLogon, MySqlAfterConnectWorkIsLoggedAndNeverFailsTheLogon)
{
    TMemoryLogAppender log;
    log.UseDebugLevel();
    TLog::GlobalLogger()->AddAppender(&log);
    LimitedMariaDbUser limited;
    const auto my = testenv::mariadb();
    const qint64 wanted = 524288000;
    // A user without privileges reads the server's value but cannot raise it.
    // Privileged logons of tests running beside this one raise the shared
    // server's value; a logon that found it raised already is tried again, and
    // a logon that found it low must have logged both lines.
    bool checked = false;
    // At most 10 attempts. The loop stops at the first attempt that reaches the checks below.
    for (int attempt = 1; attempt <= 10 && !checked; ++attempt) {
        // The log is cleared each round, so the text checked belongs to this attempt's logon only.
        log.Clear();
        // Lowers the shared global back to 256 MiB before every logon, so the logon should find it
        // below wanted.
        limited.setGlobal(QStringLiteral("max_allowed_packet"), QStringLiteral("268435456"));
        TDBLogon logon(QStringLiteral("Mysql"));
        ASSERT_TRUE(logon.LogonFromParams({"mysql_server=" + my.host, "mysql_port=" + QString::number(my.port),
                                           "mysql_username=" + limited.name, "mysql_password=" + limited.password,
                                           "mysql_database=" + my.database}));
        const QString text = log.GetText();
        // Reconnected afterwards, and usable.
        EXPECT_EQ(scalar(logon.GetConnection(), QStringLiteral("select 2")), QStringLiteral("2"));
        // Example: another test raised the value to 524288000 between the reset and this logon's
        // read. The logon then logs nothing about max_allowed_packet, the global reads ≥ wanted,
        // and the attempt is skipped.
        if (!text.contains(QStringLiteral("max_allowed_packet"))
            && limited.globalValue(QStringLiteral("max_allowed_packet")).toLongLong() >= wanted)
            continue; // raised by another test before this logon looked
        // The logon must log the value it read, log the exception raised when it tried to set the
        // value, and not log a successful set.
        EXPECT_TRUE(text.contains(QStringLiteral("max_allowed_packet system value: 268435456"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("max_allowed_packet set exception: "))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("set max_allowed_packet to"))) << text.toStdString();
        checked = true;
    }
    EXPECT_TRUE(checked) << "every attempt met a value other tests had raised";
    // The appender was registered by address, so it is removed here before the local object goes
    // out of scope.
    TLog::GlobalLogger()->RemoveAppender(&log);
}

// Checks the logged encoding lines of a PostgreSQL logon to a database named with a single quote.
// The database is created and dropped over a separate Qt connection named admin.
TEST(DBLogon, PostgresEncodingCheckWorksForAnyDatabaseName)
{
    // A database whose name holds a quote: the check must still find its encoding.
    const auto pg = testenv::postgres();
    // uniqueName gives a fresh name from the base text, so runs beside each other do not share a
    // database.
    const QString dbName = testenv::uniqueName(QStringLiteral("qv'enc"));
    const QString admin = testenv::uniqueName(QStringLiteral("pgadmin"));
    // Opens the admin connection on first use and reuses it by name afterwards. The ASSERT inside
    // returns only from this void lambda, not from the test.
    auto adminExec = [&](const QString &sql) {
        QSqlDatabase db = QSqlDatabase::contains(admin)
            ? QSqlDatabase::database(admin)
            : testenv::addServerDatabase(QStringLiteral("QPSQL"), pg, admin);
        if (!db.isOpen()) {
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    // The name holds a single quote but no double quote, so wrapping it in double quotes makes a
    // valid identifier with nothing to escape.
    QString quoted = dbName;
    // Creating from template0 lets the UTF8 encoding be chosen whatever template1's encoding is.
    adminExec(QStringLiteral("create database \"%1\" encoding 'UTF8' template template0").arg(quoted));

    TMemoryLogAppender log;
    log.UseDebugLevel();
    TLog::GlobalLogger()->AddAppender(&log);
    {
        TDBLogon logon(QStringLiteral("PostgreSQL"));
        const bool ok = logon.LogonFromParams(
            {"postgres_server=" + pg.host, "postgres_port=" + QString::number(pg.port), "postgres_username=" + pg.user,
             "postgres_password=" + pg.password, "postgres_database=" + dbName});
        EXPECT_TRUE(ok);
        logon.Logoff();
    }
    TLog::GlobalLogger()->RemoveAppender(&log);
    adminExec(QStringLiteral("drop database \"%1\"").arg(quoted));
    // The lambda's QSqlDatabase copies ended with each call, so the named connection can now be
    // removed without a copy still in use.
    QSqlDatabase::removeDatabase(admin);

    const QString text = log.GetText();
    // The three lines show the check found the server's encoding for this oddly named database and
    // then switched the client setting to match it.
    EXPECT_TRUE(text.contains(QStringLiteral("server encoding UTF8."))) << text.toStdString();
    // Qt's driver reports its client encoding as UNICODE; the check sets the server's name.
    EXPECT_TRUE(text.contains(QStringLiteral("client encoding UNICODE."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("set client_encoding from UNICODE to UTF8, ok."))) << text.toStdString();
}

TEST(DBLogon, ThroughTheSshTunnelReachesMariaDb)
{
    // Without a known-hosts entry the SSH connect is refused; see the host-key case of the
    // failures test.
    trustTestSshServer();
    LimitedMariaDbUser limited;
    const auto my = testenv::mariadb();
    const QString section = QStringLiteral("DBType=Mysql\r\nServer=db.invalid\r\nPort=%1\r\nUsername=%2\r\n"
                                           "PasswordEncrypted=1\r\nPassword=%3\r\nDatabase=%4\r\n")
                                .arg(my.port)
                                .arg(limited.name, EncryptPassword(limited.password), my.database)
        + sshSection();
    TDBLogon logon(QStringLiteral("Mysql"));
    ASSERT_TRUE(logon.LogonFromIni(writeTask(section), QStringLiteral("SourceDB")));
    // The connection object stays owned by the logon and is only read through this pointer.
    TUniConnection *conn = logon.GetConnection();
    EXPECT_EQ(conn->Server(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(conn->Port(), logon.GetSSHConnection()->LocalPort);
    EXPECT_EQ(logon.GetSSHConnection()->DestPort, my.port);
    EXPECT_TRUE(logon.GetSSHConnection()->IsConnected());
    // The session really runs through sshd: the server sees our limited user.
    EXPECT_EQ(scalar(conn, QStringLiteral("select substring_index(current_user(), '@', 1)")), limited.name);

    // Logoff closes the database connection and the tunnel alike.
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());

    // The parameter path never opens the tunnel, even with SSH settings loaded.
    ASSERT_TRUE(logon.GetLogonOption()->UseSSH);
    EXPECT_TRUE(logon.LogonFromParams({"mysql_server=" + my.host, "mysql_port=" + QString::number(my.port),
                                       "mysql_username=" + limited.name, "mysql_password=" + limited.password}));
    EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());
    EXPECT_EQ(logon.GetConnection()->Server(), my.host);
}

// Each failure is caught as error text by errorOf. The prefix names the path taken, "via cmd" for
// parameters and "via ini" for a task file, and the database, and the underlying reason follows
// it.
TEST(DBLogon, FailuresGiveClearMessages)
{
    const auto pg = testenv::postgres();
    const auto my = testenv::mariadb();

    TDBLogon postgres(QStringLiteral("PostgreSQL"));
    // Bare parameter names are used here; only the password is wrong.
    const QString wrongPassword = errorOf([&] {
        postgres.LogonFromParams({"server=" + pg.host, "port=" + QString::number(pg.port), "username=" + pg.user,
                                  "password=wrong", "database=" + pg.database});
    });
    EXPECT_TRUE(wrongPassword.startsWith(QStringLiteral("Can not via cmd login database %1. ").arg(pg.database)))
        << wrongPassword.toStdString();
    EXPECT_TRUE(wrongPassword.contains(QStringLiteral("password authentication failed")))
        << wrongPassword.toStdString();
    // A refused logon leaves the object disconnected.
    EXPECT_FALSE(postgres.IsConnected());

    // Nothing listens on port 1.
    const QString unreachable = errorOf([&] {
        // This section has no DBType key; the type comes from the TDBLogon object.
        postgres.LogonFromIni(
            writeTask(QStringLiteral("Server=127.0.0.1\r\nPort=1\r\nUsername=u\r\nPassword=p\r\nDatabase=nodb\r\n")),
            QStringLiteral("SourceDB"));
    });
    EXPECT_TRUE(unreachable.startsWith(QStringLiteral("Can not via ini login database nodb. ")))
        << unreachable.toStdString();
    // More than 10 characters must follow the prefix, so the connection error's own reason is
    // appended and not just the generic prefix.
    EXPECT_GT(unreachable.size(), QStringLiteral("Can not via ini login database nodb. ").size() + 10);

    // The SSH server's key is unknown (whatever an earlier test trusted) and
    // nobody can confirm it here.
    QFile::remove(TSSHConnection::KnownHostsFile());
    // Server=x is never reached, because the SSH step fails first, as the "At SSH connect" prefix
    // shows.
    TDBLogon mysql(QStringLiteral("Mysql"));
    const QString refused = errorOf([&] {
        mysql.LogonFromIni(
            writeTask(
                QStringLiteral("Server=x\r\nPort=%1\r\nUsername=u\r\nPassword=p\r\nDatabase=shop\r\n").arg(my.port)
                + sshSection()),
            QStringLiteral("SourceDB"));
    });
    EXPECT_TRUE(refused.startsWith(
        QStringLiteral("Can not via ini login database shop. At SSH connect: The host key of SSH server")))
        << refused.toStdString();
    // The host-key message must tell the user how to accept the key.
    EXPECT_TRUE(refused.contains(QStringLiteral("Connect once interactively"))) << refused.toStdString();
    EXPECT_FALSE(mysql.IsConnected());

    // An SSH host that does not answer.
    const QString noSsh = errorOf([&] {
        // No SSH user or password is given. Nothing answers on port 1, so the failure comes at the
        // connect step, before any login.
        mysql.LogonFromIni(
            writeTask(QStringLiteral("Port=%1\r\nDatabase=shop\r\nUseSSH=1\r\nSSHHost=127.0.0.1\r\nSSHPort=1\r\n")
                          .arg(my.port)),
            QStringLiteral("SourceDB"));
    });
    EXPECT_TRUE(noSsh.startsWith(QStringLiteral(
        "Can not via ini login database shop. At SSH connect: Can not connect to SSH server 127.0.0.1:1")))
        << noSsh.toStdString();

    // The constructor itself throws for an unknown type. The message lists the nine accepted names
    // in a fixed order.
    const QString unknown = errorOf([] { TDBLogon logon(QStringLiteral("Paradox")); });
    EXPECT_EQ(unknown,
              QStringLiteral("Unknown database type \"Paradox\". The database types are: Access, DB2, Sql Server, "
                             "Mysql, ODBC, Oracle, PostgreSQL, SQLite, DBF."));

    // No form in the core: the dialog path says so instead of crashing.
    TDBLogon sqlite(QStringLiteral("SQLite"));
    // LogonByDialog must throw a message containing "not available" rather than open a form.
    EXPECT_TRUE(errorOf([&] { sqlite.LogonByDialog(); }).contains(QStringLiteral("not available")));
}

// ConnectAndRemember connects with the option's settings and then stores the logon under a key of
// the form user@host:port:database. For example, user u on host h, port 5432 and database d gives
// "u@h:5432:d". The key also becomes the last server used.
TEST(DBLogon, ConnectAndRememberSavesTheLogonUnderItsKey)
{
    const auto pg = testenv::postgres();
    TDBLogon logon(QStringLiteral("PostgreSQL"));
    TDBLogonOption *option = logon.GetLogonOption();
    option->LoadFromParams({"server=" + pg.host, "port=" + QString::number(pg.port), "username=" + pg.user,
                            "password=" + pg.password, "database=" + pg.database});
    // SavePassword is set so that a second option object can read the password back from the
    // stored entry.
    option->SavePassword = true;
    TDBLogon::ConnectAndRemember(option, logon.GetConnection(), logon.GetSSHConnection());
    ASSERT_TRUE(logon.IsConnected());
    const QString key = QStringLiteral("%1@%2:%3:%4").arg(pg.user, pg.host).arg(pg.port).arg(pg.database);
    QStringList saved;
    option->GetSavedServers(saved);
    EXPECT_EQ(saved, QStringList{key});
    EXPECT_EQ(option->GetLastServer(), key);

    TDBLogon other(QStringLiteral("PostgreSQL"));
    // A fresh logon of the same type loads the stored entry by key alone.
    other.GetLogonOption()->LoadFromRegistry(key);
    EXPECT_EQ(other.GetLogonOption()->Password, pg.password);

    // A failed connect saves nothing.
    logon.Logoff();
    // The user does not exist, so the connect throws, and the stored list must still hold only the
    // first key.
    TDBLogon failing(QStringLiteral("PostgreSQL"));
    failing.GetLogonOption()->LoadFromParams({"server=" + pg.host, "port=" + QString::number(pg.port),
                                              "username=nobody", "password=x", "database=" + pg.database});
    EXPECT_THROW(
        TDBLogon::ConnectAndRemember(failing.GetLogonOption(), failing.GetConnection(), failing.GetSSHConnection()),
        Exception);
    failing.GetLogonOption()->GetSavedServers(saved);
    EXPECT_EQ(saved, QStringList{key});
}

// When the settings store cannot be written, ConnectAndRemember throws ERegistryException after
// connecting. The message names the store file and the folder it could not create.
TEST(DBLogon, ALogonThatCannotBeSavedSaysSo)
{
    const QString db = testenv::makeTempDir(QStringLiteral("unsaved")) + QStringLiteral("/a.db");
    QFile(db).open(QIODevice::WriteOnly); // an empty file is an empty database
    TDBLogon logon(QStringLiteral("SQLite"));
    TDBLogonOption *option = logon.GetLogonOption();
    option->LoadFromParams({"sqlite_database=" + db});
    QString message;
    {
        // The config home is unwritable only while this object lives, so the check that uses
        // config.home() stays inside the scope.
        testenv::UnwritableConfigHome config;
        try {
            TDBLogon::ConnectAndRemember(option, logon.GetConnection(), logon.GetSSHConnection());
        } catch (const ERegistryException &e) {
            message = e.message();
        }
        EXPECT_EQ(message,
                  QStringLiteral("Unable to write to ") + TRegistry::StoreFileName()
                      + QStringLiteral(": cannot create the folder ") + config.home() + QStringLiteral("/Kelvaron"));
    }
    // The connection itself stands; only remembering it failed.
    EXPECT_TRUE(logon.IsConnected());
    logon.Logoff();
}

// Runs the after-connect work of the Mysql and PostgreSQL options on a SQLite connection, where
// every query is refused. Refusals must only be logged and must leave the connection up. A log
// file that cannot be opened must instead reach the caller as EInOutError.
TEST(DBLogon, AfterConnectWorkFailsTheLogonOnlyForWhatIsNoDatabaseRefusal)
{
    // SQLite knows neither server variables nor pg_database: every query of
    // the after-connect work is refused, as a limited user's would be.
    const QString dir = testenv::makeTempDir(QStringLiteral("afterconnect"));
    const QString db = dir + QStringLiteral("/a.db");
    QFile(db).open(QIODevice::WriteOnly);
    // The same SQLite connection serves both cases. Each case must leave it connected for the next
    // one.
    TUniConnection connection(QStringLiteral("SQLite"));
    connection.SetDatabase(db);
    connection.Connect();
    // A log file below a regular file cannot be opened, not even by root.
    QFile(dir + QStringLiteral("/file")).open(QIODevice::WriteOnly);
    const QString badLog = dir + QStringLiteral("/file/log.txt");
    struct Case {
        const char *type;
        const char *refusalLogged;
    } cases[] = {
        {"Mysql", "max_allowed_packet set exception: "},
        {"PostgreSQL", "server encoding ."},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TDBLogonOption> option(TDBObjectFactory::CreateDBLogonOption(QString::fromLatin1(c.type)));
        {
            TMemoryLogAppender log;
            log.UseDebugLevel();
            TLog::GlobalLogger()->AddAppender(&log);
            // The memory appender lives in the inner scope only; later logging goes elsewhere.
            EXPECT_NO_THROW(option->AfterConnect(&connection)) << c.type;
            EXPECT_TRUE(log.GetText().contains(QString::fromLatin1(c.refusalLogged))) << log.GetText().toStdString();
        }
        ASSERT_TRUE(connection.Connected()) << c.type;
        // A log that cannot be written is no refusal: it reaches the caller.
        std::unique_ptr<TFileLogAppender> broken(TFileLogAppender::CreateForFile(badLog));
        TLog::GlobalLogger()->AddAppender(broken.get());
        QString message;
        try {
            option->AfterConnect(&connection);
        } catch (const EInOutError &e) {
            message = e.message();
        }
        broken.reset();
        // The message must name the log file's path in quotes, followed by the system's reason.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open log file \"") + badLog + QStringLiteral("\": ")))
            << c.type << ": " << message.toStdString();
    }
}

// Every accepted type name, in both spellings where two exist, must build a logon that keeps the
// name as given. Each must pick the option type and connection provider shown, have login prompts
// off, and start with neither the database nor the tunnel connected.
TEST(DBLogon, EveryTypeNameOfTheProxyAndTheLogonWindowMakesItsLogon)
{
    // type name -> option type, connection provider
    const QList<std::tuple<QString, QString, QString>> cases = {
        {"Access", "Access", "Access"},
        {"DB2", "DB2", "DB2"},
        {"Sql Server", "SQL Server", "SQL Server"},
        {"SQL Server", "SQL Server", "SQL Server"},
        {"Mysql", "Mysql", "MySQL"},
        {"MySQL", "Mysql", "MySQL"},
        {"ODBC", "ODBC", "ODBC"},
        {"Oracle", "Oracle", "Oracle"},
        {"PostgreSQL", "PostgreSQL", "PostgreSQL"},
        {"SQLite", "Sqlite", "SQLite"},
        {"DBF", "DBF", "DBF"},
    };
    for (const auto &[name, optionType, provider] : cases) {
        TDBLogon logon(name);
        EXPECT_EQ(logon.GetDBType(), name);
        EXPECT_EQ(logon.GetLogonOption()->GetDBType(), optionType) << name.toStdString();
        EXPECT_EQ(logon.GetConnection()->ProviderName(), provider) << name.toStdString();
        EXPECT_FALSE(logon.GetConnection()->LoginPrompt());
        EXPECT_FALSE(logon.IsConnected());
        EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());
    }
    // The SQLite option's connection settings hold from creation on.
    TDBLogon sqlite(QStringLiteral("SQLite"));
    // The SQLite logon's connection must have NativeDate set to "False" as soon as the logon is
    // built, before any logon call.
    EXPECT_EQ(sqlite.GetConnection()->SpecificOptions().Values(QStringLiteral("NativeDate")), QStringLiteral("False"));
}

// Through the tunnel to PostgreSQL: success, then a wrong password over the same tunnel path. The
// refusal must carry the database's message, and the tunnel must end closed.
TEST(DBLogon, ThroughTheSshTunnelReachesPostgres)
{
    trustTestSshServer();
    const auto pg = testenv::postgres();
    const QString section = QStringLiteral("DBType=PostgreSQL\r\nServer=pg.invalid\r\nPort=%1\r\nUsername=%2\r\n"
                                           "PasswordEncrypted=1\r\nPassword=%3\r\nDatabase=%4\r\n")
                                .arg(pg.port)
                                .arg(pg.user, EncryptPassword(pg.password), pg.database)
        + sshSection();
    TDBLogon logon(QStringLiteral("PostgreSQL"));
    ASSERT_TRUE(logon.LogonFromIni(writeTask(section), QStringLiteral("SourceDB")));
    EXPECT_EQ(logon.GetConnection()->Port(), logon.GetSSHConnection()->LocalPort);
    EXPECT_EQ(scalar(logon.GetConnection(), QStringLiteral("select current_database()")), pg.database);
    logon.Logoff();
    EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());

    // A database refusal through the tunnel: the database's message, and the tunnel closed again.
    const QString wrong = errorOf([&] {
        // The replace finds the stored password only if EncryptPassword gives the same text for
        // the same input each time, which this test relies on.
        logon.LogonFromIni(
            writeTask(QString(section).replace(EncryptPassword(pg.password), EncryptPassword(QStringLiteral("bad")))),
            QStringLiteral("SourceDB"));
    });
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("Can not via ini login database %1. ").arg(pg.database)))
        << wrong.toStdString();
    EXPECT_TRUE(wrong.contains(QStringLiteral("password authentication failed"))) << wrong.toStdString();
    EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());
}

// Sets up the SSH logon on the option object directly, with a plain SSH password since nothing is
// read from a file. It then checks that a refused database login leaves no tunnel connected.
TEST(DBLogon, ConnectThroughTheTunnelClosesItAgainWhenTheDatabaseRefuses)
{
    trustTestSshServer();
    const auto pg = testenv::postgres();
    const auto ssh = testenv::ssh();
    TDBLogon logon(QStringLiteral("PostgreSQL"));
    TDBLogonOption *option = logon.GetLogonOption();
    option->LoadFromParams({"server=pg.invalid", "port=" + QString::number(pg.port), "username=" + pg.user,
                            "password=" + pg.password, "database=" + pg.database});
    option->UseSSH = true;
    option->SSHOption()->SSHHost = ssh.host;
    option->SSHOption()->SSHPort = ssh.port;
    option->SSHOption()->SSHUserName = ssh.user;
    option->SSHOption()->SSHPassword = ssh.password;
    // ConnectAndRemember opens the tunnel first and points the connection at its local port, as
    // the next checks confirm.
    TDBLogon::ConnectAndRemember(option, logon.GetConnection(), logon.GetSSHConnection());
    ASSERT_TRUE(logon.IsConnected());
    EXPECT_TRUE(logon.GetSSHConnection()->IsConnected());
    EXPECT_EQ(logon.GetConnection()->Port(), logon.GetSSHConnection()->LocalPort);
    EXPECT_EQ(scalar(logon.GetConnection(), QStringLiteral("select current_database()")), pg.database);
    logon.Logoff();
    EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());

    // The database refuses: its own message, of its own kind, and no tunnel
    // (worker, local port) is left running behind the failed logon.
    option->Password = QStringLiteral("wrong");
    try {
        TDBLogon::ConnectAndRemember(option, logon.GetConnection(), logon.GetSSHConnection());
        // Reached only if ConnectAndRemember returns without throwing.
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("password authentication failed")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetSSHConnection()->IsConnected());
}

// A logon through the tunnel is followed by a second logon on the same object without SSH. The
// second logon must connect directly to the real host and port and leave the tunnel closed. The
// loop makes that second logon once from a task file and once from parameters.
TEST(DBLogon, ALaterLogonWithoutTheTunnelClosesTheEarlierOne)
{
    trustTestSshServer();
    const auto pg = testenv::postgres();
    const QString section = QStringLiteral("DBType=PostgreSQL\r\nServer=pg.invalid\r\nPort=%1\r\nUsername=%2\r\n"
                                           "PasswordEncrypted=1\r\nPassword=%3\r\nDatabase=%4\r\n")
                                .arg(pg.port)
                                .arg(pg.user, EncryptPassword(pg.password), pg.database);
    const QStringList params = {"server=" + pg.host, "port=" + QString::number(pg.port), "username=" + pg.user,
                                "password=" + pg.password, "database=" + pg.database};
    // second logon: from the task file without SSH, or from parameters
    for (const bool fromIni : {true, false}) {
        TDBLogon logon(QStringLiteral("PostgreSQL"));
        // Each round starts a fresh logon object, so the second round does not inherit the first
        // round's state.
        ASSERT_TRUE(logon.LogonFromIni(writeTask(section + sshSection()), QStringLiteral("SourceDB")));
        ASSERT_TRUE(logon.GetSSHConnection()->IsConnected());
        // A copy of section is taken because replace works in place and section is const. The
        // unreachable placeholder host is swapped for the real one.
        const bool connected = fromIni
            ? logon.LogonFromIni(writeTask(QString(section).replace(QStringLiteral("pg.invalid"), pg.host)),
                                 QStringLiteral("SourceDB"))
            : logon.LogonFromParams(params);
        ASSERT_TRUE(connected) << fromIni;
        EXPECT_EQ(logon.GetConnection()->Server(), pg.host) << fromIni;
        EXPECT_EQ(logon.GetConnection()->Port(), pg.port) << fromIni;
        EXPECT_FALSE(logon.GetSSHConnection()->IsConnected()) << fromIni;
    }
}
