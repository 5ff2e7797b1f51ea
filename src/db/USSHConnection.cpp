/*
 * Opens an SSH tunnel from a loopback port to DestPort on the SSH host and relays traffic on a
 * worker thread. Connect runs ClientBeforeConnect, FindFreeLocalPort, the connect, the host-key
 * check against the program's own known-hosts file, authentication and a probe forward, then
 * starts ServeLoop; a failure in between calls Disconnect and rethrows. ServeLoop owns the
 * session, listener and client sockets until Disconnect sets m_stop and joins it. The last channel
 * error is shared between threads under a mutex, and one host-key question callback serves every
 * connection.
 */
#include "db/USSHConnection.h"

#include "platform/Exceptions.h"
#include "shell/USystemUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <cstring>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using qv_pollfd = WSAPOLLFD;
// Lets ServeLoop use one poll call on Windows and elsewhere.
static int qvPoll(qv_pollfd *fds, unsigned long n, int timeout)
{
    return WSAPoll(fds, n, timeout);
}
static void qvCloseSocket(socket_t s)
{
    closesocket(s);
}
// The mark of an unset socket, also what a failed socket or accept call returns.
static const socket_t kNoSocket = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using qv_pollfd = pollfd;
static int qvPoll(qv_pollfd *fds, unsigned long n, int timeout)
{
    return ::poll(fds, n, timeout);
}
static void qvCloseSocket(socket_t s)
{
    ::close(s);
}
static const socket_t kNoSocket = -1;
#endif

namespace {

const char *const kPortError = "Can not use SSH tunneling: bing listen port error.";
// Ports tried in a row: LocalPort 3307 tries 3307 to 3326, and after the twentieth failure it
// throws with LocalPort left at 3326.
const int kPortBudget = 20;
// Passed to SSH_OPTIONS_TIMEOUT, in seconds.
const long kTimeoutSeconds = 15;
// Size of the relay buffer: at most 64 KiB moves per recv or channel read.
const int kChunk = 64 * 1024;

// One accepted local connection and the forward channel opened for it; closing marks it for
// removal at the end of the pass.
struct Client {
    socket_t fd = kNoSocket;
    ssh_channel channel = nullptr;
    bool closing = false;
};

// One question callback for the whole process, set and read under this mutex.
std::mutex g_questionMutex;
TSSHConnection::THostKeyQuestion g_question;

// ssh_init must run once per process, even with several tunnels.
void initLibSsh()
{
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

// send may take only part of the data, so it loops; MSG_NOSIGNAL, where defined, turns a write to
// a closed peer into an error return instead of SIGPIPE.
bool sendAll(socket_t fd, const char *data, int size)
{
    while (size > 0) {
#ifdef MSG_NOSIGNAL
        const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
#else
        const auto n = ::send(fd, data, size, 0);
#endif
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

// ssh_channel_write may accept less than asked; the rest is written until done or SSH_ERROR.
bool channelWriteAll(ssh_channel channel, const char *data, int size)
{
    while (size > 0) {
        const int n = ssh_channel_write(channel, data, uint32_t(size));
        if (n == SSH_ERROR)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Reads one SSH wire string (uint32 length, bytes) from the key blob.
bool readWireString(const QByteArray &blob, int &pos, QByteArray &out)
{
    if (pos + 4 > blob.size())
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(blob.constData() + pos);
    const quint32 len = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    pos += 4;
    // The big-endian length is checked against the bytes left as an unsigned number, so a huge
    // length can't push pos past the end.
    if (len > quint32(blob.size() - pos))
        return false;
    out = blob.mid(pos, int(len));
    pos += int(len);
    return true;
}

// Leading zero bytes, the sign padding of an mpint, are dropped, then the top byte's bits are
// counted: bytes 00 C0 01 give 8 + 8 = 16 bits; all zeros give 0.
int mpintBits(QByteArray n)
{
    while (!n.isEmpty() && n.at(0) == '\0')
        n.remove(0, 1);
    if (n.isEmpty())
        return 0;
    int bits = (n.size() - 1) * 8;
    for (unsigned char top = uchar(n.at(0)); top; top >>= 1)
        ++bits;
    return bits;
}

// The key size in bits, from the public key in SSH wire form.
int keyBits(const QByteArray &blob)
{
    int pos = 0;
    QByteArray type, first, second;
    if (!readWireString(blob, pos, type))
        return 0;
    // Fixed-size key types get fixed counts; an unknown type or a cut blob gives 0, which shows
    // only in the prompt text.
    if (type == "ssh-ed25519")
        return 256;
    if (type == "ssh-ed448")
        return 456;
    // The 16-character prefix is cut: "ecdsa-sha2-nistp256" gives 256.
    if (type.startsWith("ecdsa-sha2-nistp"))
        return type.mid(16).toInt();
    if (type == "ssh-rsa") {
        // e, then the modulus n
        if (readWireString(blob, pos, first) && readWireString(blob, pos, second))
            return mpintBits(second);
        return 0;
    }
    if (type == "ssh-dss") {
        // p first
        if (readWireString(blob, pos, first))
            return mpintBits(first);
        return 0;
    }
    return 0;
}

// The sixteen digest bytes as two lowercase hex digits each, joined by colons.
QString md5Fingerprint(const QByteArray &blob)
{
    const QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Md5);
    QStringList parts;
    for (const char c : digest)
        parts << QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(':'));
}

} // namespace

struct TSSHConnection::Impl {
    ssh_session session = nullptr;
    socket_t listenFd = kNoSocket;
    int boundPort = 0;
    std::vector<Client> clients;
    // Atomic because the worker clears it while other threads read it through IsConnected.
    std::atomic<bool> connected{false};

    void closeListener()
    {
        if (listenFd != kNoSocket)
            qvCloseSocket(listenFd);
        listenFd = kNoSocket;
        boundPort = 0;
    }
    // Leaves the Client with no channel and no socket, so a second call does no harm.
    void closeClient(Client &c)
    {
        if (c.channel) {
            ssh_channel_close(c.channel);
            ssh_channel_free(c.channel);
            c.channel = nullptr;
        }
        if (c.fd != kNoSocket)
            qvCloseSocket(c.fd);
        c.fd = kNoSocket;
    }
    void closeClients()
    {
        for (auto &c : clients)
            closeClient(c);
        clients.clear();
    }
    void freeSession()
    {
        if (session) {
            ssh_disconnect(session);
            ssh_free(session);
            session = nullptr;
        }
    }
    QString sessionError() const { return session ? QString::fromLocal8Bit(ssh_get_error(session)) : QString(); }
};

TSSHConnection::TSSHConnection() : d(std::make_unique<Impl>())
{
    initLibSsh();
}

// Disconnect joins the worker, so it never runs past the object it uses.
TSSHConnection::~TSSHConnection()
{
    Disconnect();
}

QString TSSHConnection::KeyStoreFolder()
{
    return GetAppDataSubFolder(QStringLiteral("Quorvane"));
}

QString TSSHConnection::KnownHostsFile()
{
    return QDir(KeyStoreFolder()).filePath(QStringLiteral("ssh_known_hosts"));
}

void TSSHConnection::SetHostKeyQuestion(THostKeyQuestion question)
{
    std::lock_guard<std::mutex> lock(g_questionMutex);
    g_question = std::move(question);
}

TSSHConnection::THostKeyQuestion TSSHConnection::HostKeyQuestion()
{
    std::lock_guard<std::mutex> lock(g_questionMutex);
    return g_question;
}

QString TSSHConnection::LastChannelError() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_channelError;
}

void TSSHConnection::SetChannelError(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    m_channelError = text;
}

// All three must hold: a session, no loss reported by the worker, and a worker thread not yet
// joined.
bool TSSHConnection::IsConnected() const
{
    return d->session && d->connected.load() && m_worker.joinable();
}

void TSSHConnection::Disconnect()
{
    // The worker uses the session and sockets, so it is stopped and joined before anything is
    // freed.
    if (m_worker.joinable()) {
        m_stop = true;
        m_worker.join();
    }
    // Reset so the next Connect starts its worker without a stale stop request.
    m_stop = false;
    d->connected = false;
    d->closeClients();
    d->closeListener();
    d->freeSession();
}

// LocalPort is moved in place, so after the call it names the port actually held.
void TSSHConnection::FindFreeLocalPort()
{
    d->closeListener();
    // A port counts as free only when we really hold it: the socket stays
    // bound and listening until the tunnel is disconnected.
    auto tryBind = [this](int port) -> bool {
        // A port out of range counts as a failed try: LocalPort 0 fails once and the search goes
        // on from 1.
        if (port <= 0 || port > 65535)
            return false;
        const socket_t fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (fd == kNoSocket)
            return false;
#ifdef _WIN32
        BOOL exclusive = TRUE;
        // No other socket may bind the same port while this one holds it.
        setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive), sizeof exclusive);
#else
        // Lets a reconnect take its old port back while closed connections
        // linger in TIME_WAIT; a live listener still makes bind fail.
        int reuse = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
#endif
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(port));
        // Loopback only: no other host may use the tunnel.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A backlog of up to 16 connects waiting to be accepted.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
            qvCloseSocket(fd);
            return false;
        }
        d->listenFd = fd;
        d->boundPort = port;
        return true;
    };
    int counter = kPortBudget;
    while (!tryBind(LocalPort)) {
        --counter;
        if (counter == 0)
            throw Exception(QString::fromLatin1(kPortError));
        ++LocalPort;
    }
}

void TSSHConnection::ClientBeforeConnect()
{
    // Drops a previous tunnel first: its worker, sockets and session.
    Disconnect();
    SetChannelError(QString());
    if (SSHHost.trimmed().isEmpty())
        throw Exception(QStringLiteral("Can not connect to SSH server: the SSH host is empty."));
    d->session = ssh_new();
    if (!d->session)
        throw Exception(QStringLiteral("Can not connect to SSH server: the SSH library could not create a session."));
    const QByteArray host = SSHHost.trimmed().toUtf8();
    // A port of 0 or less means the standard 22.
    const unsigned int port = SSHPort > 0 ? unsigned(SSHPort) : 22u;
    const QByteArray user = UserName.toUtf8();
    const QByteArray knownHosts = QDir::toNativeSeparators(KnownHostsFile()).toLocal8Bit();
    long timeout = kTimeoutSeconds;
    int noConfig = 0;
    // The user's SSH config files are not read, so only the options set here apply.
    ssh_options_set(d->session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    ssh_options_set(d->session, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(d->session, SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty())
        ssh_options_set(d->session, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(d->session, SSH_OPTIONS_TIMEOUT, &timeout);
    // A database client writes a statement in pieces and waits for the answer:
    // held back for the server's delayed acknowledgement, each piece would
    // cost some 40 ms.
    int noDelay = 1;
    ssh_options_set(d->session, SSH_OPTIONS_NODELAY, &noDelay);
    // Only our own key store decides which host keys are known.
    ssh_options_set(d->session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ssh_options_set(d->session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData());
}

// Runs after ssh_connect and before authentication, so no password reaches a host whose key was
// not accepted.
void TSSHConnection::ClientServerKeyValidate()
{
    const QString hostName = SSHHost.trimmed();
    const QString where = QStringLiteral("%1:%2").arg(hostName).arg(SSHPort > 0 ? SSHPort : 22);
    const QString store = QDir::toNativeSeparators(KnownHostsFile());

    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(d->session, &serverKey) != SSH_OK || !serverKey)
        throw Exception(QStringLiteral("Can not read the host key of SSH server %1: %2").arg(where, d->sessionError()));
    char *base64 = nullptr;
    const int exported = ssh_pki_export_pubkey_base64(serverKey, &base64);
    ssh_key_free(serverKey);
    QByteArray blob;
    // When the export fails, the fingerprint and key size come from an empty blob.
    if (exported == SSH_OK && base64) {
        blob = QByteArray::fromBase64(QByteArray(base64));
        ssh_string_free_char(base64);
    }
    const QString fingerprint = md5Fingerprint(blob);

    switch (ssh_session_is_known_server(d->session)) {
    case SSH_KNOWN_HOSTS_OK: return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        throw Exception(
            QStringLiteral("The host key of SSH server %1 does not match the key stored for it in %2 "
                           "(fingerprint received: %3). The server may have been replaced, or someone may be "
                           "intercepting the connection; the connection was refused. If the key change is expected, "
                           "remove the old key of %1 from that file and connect again.")
                .arg(where, store, fingerprint));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    // A host not in the store goes on to the question below.
    case SSH_KNOWN_HOSTS_UNKNOWN: break;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        throw Exception(QStringLiteral("Can not check the host key of SSH server %1 against %2: %3")
                            .arg(where, store, d->sessionError()));
    }

    // Copied under the lock and called outside it, so a slow answer does not block another thread
    // setting the callback.
    const THostKeyQuestion question = HostKeyQuestion();
    if (!question)
        throw Exception(
            QStringLiteral(
                "The host key of SSH server %1 is not known (fingerprint %2). Nobody can confirm it on the "
                "command line, so the connection was refused. Connect once interactively and accept the key, "
                "or add the key to %3.")
                .arg(where, fingerprint, store));
    const QString text =
        QStringList{QStringLiteral("The authenticity of server can not be verified."),
                    QStringLiteral("Fingerprint for the key received from server: ") + fingerprint
                        + QStringLiteral("."),
                    QStringLiteral("Key length: ") + QString::number(keyBits(blob)) + QStringLiteral(" bits."),
                    QStringLiteral("Are you sure you want to continue connecting?")}
            .join(QStringLiteral("\r\n"));
    if (!question(text))
        throw Exception(
            QStringLiteral("The host key of SSH server %1 was not accepted; the connection was refused.").arg(where));
    // The store is appended to: a last line without its line end (added by
    // hand) would swallow the new key, and both lines would be lost.
    QFile storeFile(KnownHostsFile());
    // A missing or empty file has size 0 and needs no line end.
    if (storeFile.size() > 0 && storeFile.open(QIODevice::ReadWrite)) {
        char last = '\n';
        if (storeFile.seek(storeFile.size() - 1) && storeFile.getChar(&last) && last != '\n'
            && !storeFile.putChar('\n'))
            throw Exception(QStringLiteral("Can not store the host key of SSH server %1 in %2: %3")
                                .arg(where, store, storeFile.errorString()));
        storeFile.close();
    }
    // Writes the current server's key to the store set in ClientBeforeConnect.
    if (ssh_session_update_known_hosts(d->session) != SSH_OK)
        throw Exception(QStringLiteral("Can not store the host key of SSH server %1 in %2: %3")
                            .arg(where, store, d->sessionError()));
}

void TSSHConnection::OpenProbeChannel()
{
    ssh_channel channel = ssh_channel_new(d->session);
    if (!channel)
        throw Exception(QStringLiteral("Can not open an SSH channel: %1").arg(d->sessionError()));
    const QByteArray destHost = SSHHost.trimmed().toUtf8();
    const int rc = ssh_channel_open_forward(channel, destHost.constData(), DestPort, "127.0.0.1", LocalPort);
    if (rc != SSH_OK) {
        const QString error = d->sessionError();
        ssh_channel_free(channel);
        throw Exception(QStringLiteral("The SSH server %1:%2 can not forward to %3:%4: %5")
                            .arg(SSHHost.trimmed())
                            .arg(SSHPort > 0 ? SSHPort : 22)
                            .arg(SSHHost.trimmed())
                            .arg(DestPort)
                            .arg(error));
    }
    ssh_channel_close(channel);
    ssh_channel_free(channel);
}

void TSSHConnection::Connect()
{
    ClientBeforeConnect();
    // Anything thrown from here on undoes the partly built tunnel through Disconnect before it
    // propagates.
    try {
        FindFreeLocalPort();
        const QString where = QStringLiteral("%1:%2").arg(SSHHost.trimmed()).arg(SSHPort > 0 ? SSHPort : 22);
        if (ssh_connect(d->session) != SSH_OK)
            throw Exception(QStringLiteral("Can not connect to SSH server %1: %2").arg(where, d->sessionError()));
        ClientServerKeyValidate();

        int rc = SSH_AUTH_ERROR;
        // Exactly "Password" uses the password; any other kind tries the public keys libssh finds
        // on its own.
        if (AuthenticationKind == QLatin1String("Password"))
            rc = ssh_userauth_password(d->session, nullptr, Password.toUtf8().constData());
        else
            rc = ssh_userauth_publickey_auto(d->session, nullptr, nullptr);
        // A partial success, where the server wants another method too, counts as refused.
        if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL)
            throw Exception(QStringLiteral("SSH authentication of user \"%1\" at %2 failed: the server refused the "
                                           "user name or password.")
                                .arg(UserName, where));
        if (rc != SSH_AUTH_SUCCESS)
            throw Exception(QStringLiteral("SSH authentication of user \"%1\" at %2 failed: %3")
                                .arg(UserName, where, d->sessionError()));

        OpenProbeChannel();
    } catch (...) {
        Disconnect();
        throw;
    }
    // Set before the worker starts, since the worker clears it on loss.
    d->connected = true;
    m_stop = false;
    // The worker works on a copy of the settings: the public fields may be
    // changed by the next logon while this tunnel still runs.
    m_worker = std::thread([this, host = SSHHost.trimmed(), destPort = DestPort, localPort = LocalPort] {
        ServeLoop(host, destPort, localPort);
    });
}

// Runs on the worker thread; from Connect until Disconnect joins it, only this code touches the
// session, listener and clients.
void TSSHConnection::ServeLoop(const QString &host, int destPort, int localPort)
{
    std::vector<char> buffer(kChunk);
    std::vector<qv_pollfd> fds;
    const QByteArray destHost = host.toUtf8();
    // Set when data came from the server in a pass: the next poll then does not wait, so a quick
    // exchange is not slowed by the 50 ms wait.
    bool pending = false;
    while (!m_stop.load()) {
        // Rebuilt each pass as clients come and go: entry 0 is the listener, 1 the session socket,
        // and 2 on the clients in order.
        fds.clear();
        qv_pollfd listenPoll{};
        listenPoll.fd = d->listenFd;
        listenPoll.events = POLLIN;
        fds.push_back(listenPoll);
        qv_pollfd sessionPoll{};
        sessionPoll.fd = ssh_get_fd(d->session);
        sessionPoll.events = POLLIN;
        fds.push_back(sessionPoll);
        for (const auto &c : d->clients) {
            qv_pollfd p{};
            p.fd = c.fd;
            p.events = POLLIN;
            fds.push_back(p);
        }
        // A failed poll is retried; the stop flag is still checked each time round.
        if (qvPoll(fds.data(), static_cast<unsigned long>(fds.size()), pending ? 0 : 50) < 0)
            continue;
        pending = false;
#ifdef TCP_QUICKACK
        // The server holds a small answer back until its last packet is
        // acknowledged; an acknowledgement delayed here would stall it.
        if (fds[1].revents) {
            int quick = 1;
            setsockopt(fds[1].fd, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
        }
#endif

        // Traffic of the session itself (the server's global requests, the
        // close of the probe channel, the end of the connection) is read by
        // the channel reads below; with no channel open it must be read here,
        // or the socket stays readable and the loop never sleeps.
        if (fds[1].revents && d->clients.empty())
            ssh_execute_message_callbacks(d->session);

        if (fds[0].revents & POLLIN) {
            // Each local connection gets its own forward channel; when the server refuses, the
            // reason is kept for LastChannelError and the socket is closed, so the database client
            // sees its connection end.
            const socket_t fd = ::accept(d->listenFd, nullptr, nullptr);
            if (fd != kNoSocket) {
                int one = 1;
                // Turns off the send delay on the local side too, for the same small
                // request-and-answer pieces as on the SSH socket.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
                Client c;
                c.fd = fd;
                c.channel = ssh_channel_new(d->session);
                if (c.channel
                    && ssh_channel_open_forward(c.channel, destHost.constData(), destPort, "127.0.0.1", localPort)
                        == SSH_OK) {
                    d->clients.push_back(c);
                } else {
                    SetChannelError(QStringLiteral("The SSH server can not forward to %1:%2: %3")
                                        .arg(host)
                                        .arg(destPort)
                                        .arg(d->sessionError()));
                    d->closeClient(c);
                }
            }
        }

        for (size_t i = 0; i < d->clients.size(); ++i) {
            Client &c = d->clients[i];
            // A client accepted in this pass has no poll entry yet and gets no events.
            const short revents = fds.size() > i + 2 ? fds[i + 2].revents : 0;
            // client -> server
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                const auto n = ::recv(c.fd, buffer.data(), kChunk, 0);
                if (n > 0) {
                    if (!channelWriteAll(c.channel, buffer.data(), int(n)))
                        c.closing = true;
                } else {
                    // The local end closed or failed: the server side gets EOF, and the client is
                    // dropped at the end of the pass.
                    ssh_channel_send_eof(c.channel);
                    c.closing = true;
                }
            }
            // server -> client
            while (!c.closing) {
                const int n = ssh_channel_read_nonblocking(c.channel, buffer.data(), kChunk, 0);
                if (n > 0) {
                    if (!sendAll(c.fd, buffer.data(), n))
                        c.closing = true;
                    pending = true;
                    continue;
                }
                if (n < 0 || ssh_channel_is_eof(c.channel) || ssh_channel_is_closed(c.channel))
                    c.closing = true;
                break;
            }
        }
        // Said before any database client sees its connection end, so that its
        // failure can name the cause.
        const bool lost = !ssh_is_connected(d->session);
        if (lost)
            SetChannelError(QStringLiteral("The SSH connection to %1 was closed.").arg(host));
        // Removal waits until here so the indexes into fds stay in step with clients during the
        // pass.
        for (auto it = d->clients.begin(); it != d->clients.end();) {
            if (it->closing) {
                d->closeClient(*it);
                it = d->clients.erase(it);
            } else {
                ++it;
            }
        }
        if (lost) {
            // IsConnected turns false at once; the session itself is freed only by Disconnect,
            // which still joins this thread.
            d->connected = false;
            d->closeClients();
            // Nobody serves the port any more: refuse new connects at once
            // instead of leaving them waiting in the backlog.
            d->closeListener();
            break;
        }
    }
}
