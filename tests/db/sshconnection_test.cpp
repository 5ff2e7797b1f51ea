// The SSH tunnel against the loopback sshd, forwarding to the MariaDB server.
#include "db/USSHConnection.h"
#include "platform/Exceptions.h"
#include "support/Errors.h"
#include "support/FreePorts.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Installs a host-key question handler for the life of the guard and sets an empty handler again
// on destruction. This keeps one test's handler from reaching a later test.
// RefusesAnUnknownKeyWithoutAQuestionAndStoresNothing depends on no handler being set.
struct QuestionGuard {
    explicit QuestionGuard(TSSHConnection::THostKeyQuestion q) { TSSHConnection::SetHostKeyQuestion(std::move(q)); }
    ~QuestionGuard() { TSSHConnection::SetHostKeyQuestion({}); }
};

// Copies the environment's SSH host, port, user and password into the tunnel and aims the forward
// at the MariaDB port. LocalPort is left for each test to choose.
void setUpTunnel(TSSHConnection &tunnel)
{
    const auto ssh = testenv::ssh();
    tunnel.SSHHost = ssh.host;
    tunnel.SSHPort = ssh.port;
    tunnel.UserName = ssh.user;
    tunnel.Password = ssh.password;
    tunnel.DestPort = testenv::mariadb().port;
}

// Builds the known-hosts line "[host]:port type key" from the server's public key file. It keeps
// the first two space-separated fields and drops any trailing comment. The newline at the end
// matters: AnAcceptedKeyStartsALineOfItsOwn compares the stored file byte for byte with this text.
QString serverKeyLine()
{
    QFile pub(QDir(testenv::serversDir()).filePath(QStringLiteral("ssh_host_ed25519_key.pub")));
    // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value. If the open fails, parts is empty and value() yields empty fields.
    EXPECT_TRUE(pub.open(QIODevice::ReadOnly));
    const QList<QByteArray> parts = pub.readAll().trimmed().split(' ');
    return QStringLiteral("[%1]:%2 %3 %4\n")
        .arg(testenv::ssh().host)
        .arg(testenv::ssh().port)
        .arg(QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)));
}

// Replaces the whole known-hosts file, dropping whatever earlier tests stored. A failed ASSERT
// here only leaves this helper, not the calling test.
void writeKnownHosts(const QString &text)
{
    QFile f(TSSHConnection::KnownHostsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

QString queryThroughTunnel(int localPort, const QString &sql)
{
    const auto my = testenv::mariadb();
    const QString name = testenv::uniqueName(QStringLiteral("sshq"));
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(localPort);
        db.setUserName(my.user);
        db.setPassword(my.password);
        db.setDatabaseName(my.database);
        if (!db.open()) {
            result = QStringLiteral("open failed: ") + db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                result = q.value(0).toString();
            else
                result = QStringLiteral("query failed: ") + q.lastError().text();
            db.close();
        }
    }
    // Runs only after the block has destroyed db and q, so no QSqlDatabase or QSqlQuery object
    // still refers to the named connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString connectError(TSSHConnection &tunnel)
{
    // Yields the error text thrown by Connect. The tests compare it with an empty QString to mean
    // success.
    return testenv::errorOf([&] { tunnel.Connect(); });
}

// Process CPU time summed over all threads, as seconds. For example, tv_sec 3 and tv_nsec
// 250000000 give 3.25. Because it is process-wide, the idle test also counts the relay thread's 20
// ms polling.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Passes one TCP connection from a loopback port to the sshd until cut, so a
// test can drop the SSH connection under a running tunnel.
class SshRelay {
public:
    // Binds with port 0 so the kernel picks a free loopback port, then reads the port back with
    // getsockname. If any of bind, listen or getsockname fails, m_port stays 0, which the test
    // rejects with ASSERT_GT. The thread starts last, after m_listen is set.
    SshRelay()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(m_listen, 1) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    // Sets m_stop and joins. Because run wakes from poll at least every 20 ms, the join returns
    // within about one poll period. The listening socket is closed only after the join, so the
    // thread never polls a closed descriptor.
    ~SshRelay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    // Only sets a flag. The relay thread notices it on its next 20 ms wakeup and closes both
    // sockets, which the tunnel sees as a lost SSH server.
    void cut() { m_cut = true; }

private:
    // Serves exactly one client: it waits for one accept, connects that client to the sshd, and
    // copies bytes both ways until stopped or cut.
    void run()
    {
        int client = -1;
        int server = -1;
        // Waits in 20 ms polls for the first client and gives up early on stop or cut. No second
        // accept is ever made.
        while (!m_stop && !m_cut && client < 0) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                client = ::accept(m_listen, nullptr, nullptr);
        }
        if (client >= 0) {
            server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(quint16(testenv::ssh().port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A failed connect to the sshd sets m_cut, so the copy loop below never runs and the
            // client is closed at once.
            if (::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                m_cut = true;
        }
        char buffer[16384];
        while (!m_stop && !m_cut) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            // A timeout (0) or a poll error just loops, so m_stop and m_cut are rechecked at least
            // every 20 ms.
            if (::poll(p, 2, 20) <= 0)
                continue;
            // Index 0 is the client and index 1 the sshd, so p[1 - i] is always the opposite side
            // of the one that became readable.
            for (int i = 0; i < 2; ++i) {
                if (!p[i].revents)
                    continue;
                const auto n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
                // Any of these ends the relay: recv returning 0 (peer closed), an error, or a send
                // that moved fewer bytes than were read, since partial sends are not retried.
                // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE, which would end
                // the whole test process.
                if (n <= 0 || ::send(p[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    m_cut = true;
            }
        }
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }

    int m_listen = -1;
    int m_port = 0;
    // Both flags are atomic because the test thread writes them while the relay thread reads them.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

} // namespace

// The handler counts how often it is asked, keeps the last question text and accepts the key by
// returning true.
TEST(SSHConnection, ForwardsToMariaDbAndAsksForAnUnknownKeyOnce)
{
    int asked = 0;
    QString questionText;
    QuestionGuard guard([&](const QString &text) {
        ++asked;
        questionText = text;
        return true;
    });
    TSSHConnection tunnel;
    // The defaults of a fresh tunnel, checked before setUpTunnel changes any field.
    EXPECT_EQ(tunnel.LocalPort, 4217);
    EXPECT_EQ(tunnel.AuthenticationKind, QStringLiteral("Password"));
    setUpTunnel(tunnel);
    // A free port replaces the default 4217, so the test does not depend on that port being
    // unused.
    tunnel.LocalPort = testenv::freeTcpPort();
    ASSERT_EQ(connectError(tunnel), QString());
    EXPECT_TRUE(tunnel.IsConnected());
    EXPECT_EQ(asked, 1);
    // The question is four CRLF-separated lines. The fingerprint line must hold 16 lowercase hex
    // byte pairs: 15 "xx:" groups followed by a final pair and a period.
    const QStringList lines = questionText.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("The authenticity of server can not be verified."));
    EXPECT_TRUE(lines[1].contains(QRegularExpression(
        QStringLiteral("^Fingerprint for the key received from server: ([0-9a-f]{2}:){15}[0-9a-f]{2}\\.$"))))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Key length: 256 bits."));
    EXPECT_EQ(lines[3], QStringLiteral("Are you sure you want to continue connecting?"));

    // Two database sessions over one tunnel, one after the other and together.
    const int port = tunnel.LocalPort;
    EXPECT_EQ(queryThroughTunnel(port, QStringLiteral("select 6*7")), QStringLiteral("42"));
    // A 300000-character result is far larger than one read from the socket. Only its size is
    // compared.
    EXPECT_EQ(queryThroughTunnel(port, QStringLiteral("select repeat('x', 300000)")).size(), 300000);

    // The key is stored; the next connect neither asks nor moves the port.
    tunnel.Disconnect();
    // Reconnecting after Disconnect shows two things. The key accepted the first time was stored,
    // so asked stays 1. The chosen LocalPort is also reused, not searched again.
    EXPECT_FALSE(tunnel.IsConnected());
    ASSERT_EQ(connectError(tunnel), QString());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tunnel.LocalPort, port);
    EXPECT_EQ(queryThroughTunnel(port, QStringLiteral("select 'again'")), QStringLiteral("again"));
}

TEST(SSHConnection, CarriesLargeValuesBothWaysIntact)
{
    // The server's key is stored up front and no handler is installed, so the connect must succeed
    // without any question.
    writeKnownHosts(serverKeyLine());
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    ASSERT_EQ(connectError(tunnel), QString());

    // 24 MB of bytes that do not compress, up and back down.
    QByteArray blob(24 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed, so every run produces the same blob. Each byte takes the low 8 bits of the
    // state after three shift-xor steps.
    quint32 x = 2463534242u;
    for (char &c : blob) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    const auto my = testenv::mariadb();
    const QString name = testenv::uniqueName(QStringLiteral("sshbig"));
    const QString table = testenv::uniqueName(QStringLiteral("t_ssh"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(tunnel.LocalPort);
        db.setUserName(my.user);
        db.setPassword(my.password);
        db.setDatabaseName(my.database);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (id int primary key, v longblob)").arg(table)));
        QElapsedTimer timer;
        timer.start();
        q.prepare(QStringLiteral("insert into %1 values (1, ?)").arg(table));
        q.addBindValue(blob);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // restart() returns the time since start() and restarts the clock. The insert counts as
        // upload time and the select as download time.
        const qint64 upMs = timer.restart();
        // The server's md5 of the stored value checks the upload on its own. The byte comparison
        // two lines below then checks the download.
        ASSERT_TRUE(q.exec(QStringLiteral("select md5(v), v from %1").arg(table)) && q.next());
        const qint64 downMs = timer.elapsed();
        EXPECT_EQ(q.value(0).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Md5).toHex()));
        EXPECT_TRUE(q.value(1).toByteArray() == blob);
        // Timings are only printed. No limit is asserted on them.
        std::printf("24 MB through the tunnel: up %lld ms, down %lld ms\n", upMs, downMs);
        q.exec(QStringLiteral("drop table %1").arg(table));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(SSHConnection, ListensOnLoopbackOnly)
{
    writeKnownHosts(serverKeyLine());
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    ASSERT_EQ(connectError(tunnel), QString());
    // /proc/net/tcp lists listening sockets (state 0A) as hex address:port.
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    ASSERT_TRUE(tcp.open(QIODevice::ReadOnly));
    // /proc/net/tcp shows ports as four uppercase hex digits. For example, port 4217 becomes
    // "1079".
    const QString portHex = QStringLiteral("%1").arg(tunnel.LocalPort, 4, 16, QLatin1Char('0')).toUpper();
    QStringList addresses;
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        // simplified() collapses runs of blanks, so the columns are sl, local_address, rem_address
        // and st.
        const QStringList cols = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (cols.size() > 3 && cols[1].endsWith(QLatin1Char(':') + portHex) && cols[3] == QLatin1String("0A"))
            addresses << cols[1];
    }
    EXPECT_EQ(addresses, QStringList{QStringLiteral("0100007F:") + portHex});
}

TEST(SSHConnection, RefusesAnUnknownKeyWithoutAQuestionAndStoresNothing)
{
    // Deleting the file ensures the key is unknown regardless of test order.
    QFile::remove(TSSHConnection::KnownHostsFile()); // no key an earlier test trusted
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    const QString error = connectError(tunnel);
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(testenv::ssh().port))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Connect once interactively"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("add the key to"))) << error.toStdString();
    EXPECT_FALSE(tunnel.IsConnected());
    // A refused key must not create the known-hosts file.
    EXPECT_FALSE(QFile::exists(TSSHConnection::KnownHostsFile()));

    // Cancel on the question: refused, nothing stored.
    QuestionGuard guard([](const QString &) { return false; });
    const QString cancelled = connectError(tunnel);
    EXPECT_TRUE(cancelled.contains(QStringLiteral("was not accepted"))) << cancelled.toStdString();
    EXPECT_FALSE(QFile::exists(TSSHConnection::KnownHostsFile()));
}

TEST(SSHConnection, RefusesAKeyThatDiffersFromTheStoredOne)
{
    // Some other ed25519 key stored for the same host and port.
    writeKnownHosts(
        QStringLiteral("[%1]:%2 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGy0xQpWqHvx9yq5C0m0bqS0m0S5d8UjWw7F8Gq8oQ3p\n")
            .arg(testenv::ssh().host)
            .arg(testenv::ssh().port));
    int asked = 0;
    QuestionGuard guard([&](const QString &) {
        ++asked;
        return true;
    });
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    const QString error = connectError(tunnel);
    EXPECT_TRUE(error.contains(QStringLiteral("SSH server 127.0.0.1:%1 does not match").arg(testenv::ssh().port)))
        << error.toStdString();
    // A stored key that differs is refused outright. The handler is never asked, even though it
    // would accept.
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(tunnel.IsConnected());
}

TEST(SSHConnection, ReportsWrongPasswordAndUnreachableServer)
{
    writeKnownHosts(serverKeyLine());
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    tunnel.Password = QStringLiteral("not-the-password");
    const QString wrong = connectError(tunnel);
    // The message names the user from the test environment and points at the user name or
    // password.
    EXPECT_TRUE(wrong.contains(QStringLiteral("SSH authentication of user \"qvtunnel\""))
                && wrong.contains(QStringLiteral("user name or password")))
        << wrong.toStdString();
    EXPECT_FALSE(tunnel.IsConnected());

    // Nothing listens on port 1.
    tunnel.SSHPort = 1;
    const QString unreachable = connectError(tunnel);
    EXPECT_TRUE(unreachable.startsWith(QStringLiteral("Can not connect to SSH server 127.0.0.1:1: ")))
        << unreachable.toStdString();

    // An empty host is reported with its own message.
    tunnel.SSHHost = QString();
    EXPECT_TRUE(connectError(tunnel).contains(QStringLiteral("SSH host is empty")));
}

TEST(SSHConnection, ReportsAForwardingTargetThatRefuses)
{
    writeKnownHosts(serverKeyLine());
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    tunnel.DestPort = 1;
    const QString error = connectError(tunnel);
    // A forwarding target that refuses makes Connect itself fail, and the tunnel does not count as
    // connected.
    EXPECT_TRUE(error.contains(QStringLiteral("can not forward to 127.0.0.1:1"))) << error.toStdString();
    EXPECT_FALSE(tunnel.IsConnected());
}

TEST(SSHConnection, PortSearchBindsAndKeepsToItsBudget)
{
    // Twenty ports held here: the search's whole budget.
    testenv::HeldPortRun held(20);
    // base is the first of twenty consecutive ports held by the test. The checks below treat base
    // through base + 19 as the search's whole range.
    const int base = held.base();
    ASSERT_GT(base, 0);

    // One busy port: the next one is bound, and really held.
    held.release(base + 1);
    TSSHConnection tunnel;
    tunnel.LocalPort = base;
    tunnel.FindFreeLocalPort();
    EXPECT_EQ(tunnel.LocalPort, base + 1);
    QTcpServer probe;
    // The failed listen proves FindFreeLocalPort keeps the port bound rather than only testing it.
    EXPECT_FALSE(probe.listen(QHostAddress::LocalHost, quint16(base + 1)));
    tunnel.Disconnect();
    // From here probe holds base + 1, so all twenty ports are busy again for the next search.
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, quint16(base + 1))); // and held again from here

    // Twenty busy ports: the exact error, and the search stops on the last one.
    tunnel.LocalPort = base;
    try {
        tunnel.FindFreeLocalPort();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can not use SSH tunneling: bing listen port error."));
    }
    // The search stops at base + 19, having tried twenty ports from base.
    EXPECT_EQ(tunnel.LocalPort, base + 19);

    // A connect with every port busy fails the same way before any SSH work.
    tunnel.LocalPort = base;
    setUpTunnel(tunnel);
    tunnel.SSHPort = 1;
    // SSHPort 1 is unreachable, yet the port error comes back. This shows the local port search
    // happens before any attempt to reach the SSH server.
    EXPECT_EQ(connectError(tunnel), QStringLiteral("Can not use SSH tunneling: bing listen port error."));
}

TEST(SSHConnection, IdlesWithoutBusyWaitingAndNoticesALostServer)
{
    // The tunnel reaches the sshd through the relay so the test can cut the SSH connection. The
    // stored key line is rewritten with the relay's port because known-hosts entries are keyed by
    // [host]:port.
    SshRelay relay;
    ASSERT_GT(relay.port(), 0);
    writeKnownHosts(serverKeyLine().replace(QStringLiteral("]:%1 ").arg(testenv::ssh().port),
                                            QStringLiteral("]:%1 ").arg(relay.port())));
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.SSHPort = relay.port();
    tunnel.LocalPort = testenv::freeTcpPort();
    ASSERT_EQ(connectError(tunnel), QString());

    // An open tunnel nobody uses, before and after a database session, must
    // sleep: it stays open for the whole logon.
    for (int round = 0; round < 2; ++round) {
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double used = processCpuSeconds() - before;
        // 0.2 s of CPU in 2 s of sleep is a 10% share of one core. This covers the whole process,
        // including the relay thread.
        EXPECT_LT(used, 0.2) << "round " << round << ": " << used << " s of CPU in 2 s of idling";
        if (round == 0) {
            EXPECT_EQ(queryThroughTunnel(tunnel.LocalPort, QStringLiteral("select 6*7")), QStringLiteral("42"));
        }
    }

    // The SSH connection goes away while nothing runs through the tunnel:
    // the tunnel notices, says so and stops taking connections.
    relay.cut();
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms for up to 5 s for the tunnel to notice the lost server by itself, with no
    // traffic to trigger it.
    while (tunnel.IsConnected() && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(tunnel.IsConnected());
    EXPECT_TRUE(tunnel.LastChannelError().contains(QStringLiteral("was closed")))
        << tunnel.LastChannelError().toStdString();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(tunnel.LocalPort));
    // After the loss, nothing may accept on the old local port any more.
    EXPECT_FALSE(socket.waitForConnected(2000));
}

TEST(SSHConnection, AnAcceptedKeyStartsALineOfItsOwn)
{
    // A key line added by hand, without its line end.
    const QString other = QStringLiteral("other.example ssh-ed25519 "
                                         "AAAAC3NzaC1lZDI1NTE5AAAAIGy0xQpWqHvx9yq5C0m0bqS0m0S5d8UjWw7F8Gq8oQ3p");
    // The existing file ends without a line break.
    writeKnownHosts(other);
    QuestionGuard guard([](const QString &) { return true; });
    TSSHConnection tunnel;
    setUpTunnel(tunnel);
    tunnel.LocalPort = testenv::freeTcpPort();
    ASSERT_EQ(connectError(tunnel), QString());
    tunnel.Disconnect();

    QFile f(TSSHConnection::KnownHostsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An accepted key must start on a new line: the expected file is the old text, one '\n', then
    // the server's line.
    EXPECT_EQ(QString::fromLatin1(f.readAll()).toStdString(),
              (other + QLatin1Char('\n') + serverKeyLine()).toStdString());

    // Both lines are read back: the stored key needs no second question.
    QuestionGuard refuse([](const QString &) { return false; });
    EXPECT_EQ(connectError(tunnel).toStdString(), "");
}
