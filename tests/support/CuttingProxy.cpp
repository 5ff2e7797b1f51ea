/*
 * Relays loopback connections to a database server, one thread per connection, and breaks a single
 * connection once the server's reply to a COMMIT has been forwarded. The constructor opens the
 * listener and starts acceptLoop, which starts a relay thread for each accepted client. Every loop
 * polls with a 50 ms timeout, so it sees m_quit soon after the destructor sets it. m_cut is shared
 * by all relays: the first connection to reach the cut claims it, and later ones only forward
 * bytes.
 */
#include "support/CuttingProxy.h"

#include <QByteArray>
#include <QByteArrayView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testenv {

namespace {

// The COMMIT as each client library sends it on its own.
bool IsCommit(QByteArrayView bytes)
{
    // The explicit lengths keep the embedded zero bytes, which a constructor reading up to the
    // first zero would drop. A COMMIT split across two recv calls matches neither pattern.
    static const QByteArray pg("Q\0\0\0\x0b"
                               "COMMIT\0",
                               12);
    static const QByteArray my("\x07\0\0\0\x03"
                               "COMMIT",
                               11);
    return bytes.contains(pg) || bytes.contains(my);
}

// Loops because send may take only part of the data; MSG_NOSIGNAL turns a vanished peer into a
// failure result instead of SIGPIPE.
bool SendAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

}

CuttingProxy::CuttingProxy(const QString &host, int port) : m_host(host), m_serverPort(port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port zero stays in addr, so bind takes a port the kernel picks and getsockname reads it
    // back. On any failure the constructor returns with m_port 0 and no thread.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), len) != 0
        || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

CuttingProxy::~CuttingProxy()
{
    // The acceptor is joined before the relays so that m_relays stops growing before it is walked.
    m_quit = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread &t : m_relays)
        t.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void CuttingProxy::acceptLoop()
{
    while (!m_quit) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0)
            m_relays.emplace_back([this, client] { relay(client); });
    }
}

void CuttingProxy::relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(m_serverPort));
    ::inet_pton(AF_INET, m_host == QLatin1String("localhost") ? "127.0.0.1" : m_host.toLatin1().constData(),
                &addr.sin_addr);
    bool commitSent = false;
    if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        char buffer[65536];
        while (!m_quit) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            if (p[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0 || !SendAll(server, buffer, n))
                    break;
                // commitSent is only set while no cut has happened, and the exchange below lets
                // exactly one relay claim the cut even if two see a COMMIT at once.
                commitSent = commitSent || (!m_cut && IsCommit(QByteArrayView(buffer, n)));
            }
            if (p[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0 || !SendAll(client, buffer, n))
                    break;
                if (commitSent && !m_cut.exchange(true))
                    break; // the answer is through: the link goes
            }
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    if (server >= 0)
        ::close(server);
}

}
