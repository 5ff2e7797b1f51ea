/*
 * Starts a MariaDB server of the test's own in a fresh temporary folder: mariadb-install-db makes
 * the data folder, mariadbd is started on a free loopback port with its socket in that folder,
 * mariadb-admin ping is repeated until it answers, then the mariadb client creates the test
 * database and user over the socket. Each outside program goes through run, which records why it
 * failed in m_failure, and the constructor stops at the first failure. The destructor stops the
 * server and removes the folder wherever the constructor stopped. server, logon and odbcLogon hand
 * tests the port and this user's credentials.
 */
#include "support/PrivateMariaDb.h"

#include "support/LiveServers.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testenv {

namespace {

// The same name and password go into the constructor's create-user statements and into server,
// logon and odbcLogon, so they must change together.
const QString kUser = QStringLiteral("qvown");
const QString kPassword = QStringLiteral("qvown-pw");

// A loopback port free right now: the kernel's pick for port 0.
int FreePort()
{
    // Binding to port 0 lets the kernel choose a port, which getsockname then reads back. The
    // socket is closed before mariadbd binds that port. The result is 0 when any call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

}

// On a non-zero exit, m_failure gets the program's standard error. Otherwise it is left as it was,
// so a later success does not clear an earlier message.
bool PrivateMariaDb::run(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        m_failure = program + QStringLiteral(" did not start");
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin gives the client end of input, so it exits after the statements instead of
    // waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    m_failure = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return false;
}

PrivateMariaDb::PrivateMariaDb(const QStringList &serverOptions)
{
    // mkdtemp rewrites the XXXXXX in place, so it needs this writable buffer, not a literal.
    QByteArray pattern = QByteArrayLiteral("/tmp/qv-private-mariadb-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    m_dir = QString::fromLocal8Bit(pattern);
    // As root the server runs as the mysql account, which must own its folder.
    const bool root = ::geteuid() == 0;
    if (root && !run(QStringLiteral("chown"), {QStringLiteral("mysql:mysql"), m_dir}))
        return;
    const QStringList account = root ? QStringList{QStringLiteral("--user=mysql")} : QStringList{};
    // The administrator logs on through the socket as this process's account.
    const passwd *self = ::getpwuid(::geteuid());
    // Without root, this process's own account name is also passed to --auth-root-socket-user. The
    // socket logon as that name is then accepted as the server's root.
    const QString admin =
        QStringLiteral("-u") + (root || !self ? QStringLiteral("root") : QString::fromLocal8Bit(self->pw_name));
    const QString data = m_dir + QStringLiteral("/data"), socket = m_dir + QStringLiteral("/my.sock");
    // Small InnoDB sizes keep each private server light; the same list goes to the install step
    // and to the server.
    const QStringList small = {QStringLiteral("--innodb-log-file-size=4M"),
                               QStringLiteral("--innodb-buffer-pool-size=16M")};
    if (!run(QStringLiteral("mariadb-install-db"),
             QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                         QStringLiteral("--auth-root-authentication-method=socket"), QStringLiteral("--skip-test-db")}
                 + account
                 + (root || !self ? QStringList{}
                                  : QStringList{QStringLiteral("--auth-root-socket-user=")
                                                + QString::fromLocal8Bit(self->pw_name)})
                 + small))
        return;
    // Port 0 here means FreePort failed.
    m_port = FreePort();
    m_server = std::make_unique<QProcess>();
    // Its messages go to its log file, not to a pipe nobody reads.
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(QProcess::nullDevice());
    m_server->start(QStringLiteral("/usr/sbin/mariadbd"),
                    QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                                QStringLiteral("--bind-address=127.0.0.1"),
                                QStringLiteral("--port=") + QString::number(m_port),
                                QStringLiteral("--socket=") + socket,
                                QStringLiteral("--pid-file=") + m_dir + QStringLiteral("/my.pid"),
                                QStringLiteral("--log-error=") + m_dir + QStringLiteral("/my.log"),
                                QStringLiteral("--character-set-server=utf8mb4"), QStringLiteral("--skip-log-bin")}
                        + account + small + serverOptions);
    if (!m_server->waitForStarted(10000)) {
        m_failure = QStringLiteral("mariadbd did not start");
        return;
    }
    // Up to 120 pings, 250 ms apart, about 30 seconds plus the time the pings take. Each failed
    // ping leaves its error in m_failure, so after a full run of failures that error stays and the
    // check below returns.
    for (int i = 0; i < 120; ++i) {
        if (run(QStringLiteral("mariadb-admin"),
                {QStringLiteral("--socket=") + socket, admin, QStringLiteral("ping")})) {
            m_failure.clear();
            break;
        }
        // A server that has already exited will never answer, so its log is reported at once.
        if (m_server->state() == QProcess::NotRunning) {
            QFile log(m_dir + QStringLiteral("/my.log"));
            log.open(QIODevice::ReadOnly);
            m_failure = QStringLiteral("mariadbd ended: ") + QString::fromLocal8Bit(log.readAll());
            return;
        }
        QThread::msleep(250);
    }
    if (!m_failure.isEmpty())
        return;
    // The user is made for any host and for localhost, and each is granted only quorvane_test.
    const QString sql = QStringLiteral("create database quorvane_test character set utf8mb4;\n"
                                       "create user '%1'@'%' identified by '%2';\n"
                                       "create user '%1'@'localhost' identified by '%2';\n"
                                       "grant all privileges on quorvane_test.* to '%1'@'%';\n"
                                       "grant all privileges on quorvane_test.* to '%1'@'localhost';\n")
                            .arg(kUser, kPassword);
    if (!run(QStringLiteral("mariadb"), {QStringLiteral("--socket=") + socket, admin}, sql.toUtf8()))
        return;
}

// Termination comes before removal so the server is not writing into a folder being deleted.
// Waiting 60 seconds gives a clean shutdown time, and kill follows only if it does not end.
PrivateMariaDb::~PrivateMariaDb()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate(); // SIGTERM: the server shuts down cleanly
        if (!m_server->waitForFinished(60000)) {
            m_server->kill();
            m_server->waitForFinished(10000);
        }
    }
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

Server PrivateMariaDb::server() const
{
    return {QStringLiteral("127.0.0.1"), m_port, kUser, kPassword, QStringLiteral("quorvane_test")};
}

QStringList PrivateMariaDb::logon() const
{
    return myLogon(kUser, kPassword, m_port);
}

QStringList PrivateMariaDb::odbcLogon() const
{
    // The same server reached through the MariaDB Unicode ODBC driver by a connection string, with
    // the port filled in.
    const QString connection =
        QStringLiteral("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=quorvane_test").arg(m_port);
    return {QStringLiteral("source_db_type=ODBC"), QStringLiteral("ODBC_server=") + connection,
            QStringLiteral("ODBC_username=") + kUser, QStringLiteral("ODBC_password=") + kPassword};
}

}
