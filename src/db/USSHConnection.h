#pragma once
// SSH tunnel of one logon: logs on to an SSH server with a password and
// forwards a local loopback port through a direct-tcpip channel to the
// database port. The forwarding runs on a worker thread of the tunnel, because
// the database client blocks the main thread while it connects.
#include "platform/TObject.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TSSHConnection : public TObject {
public:
    // Asked when the server's host key is not in the key store. Gets the
    // question text and answers true to accept (and store) the key. Without a
    // question (command-line mode) an unknown key is refused.
    using THostKeyQuestion = std::function<bool(const QString &text)>;

    TSSHConnection();
    ~TSSHConnection() override;
    TSSHConnection(const TSSHConnection &) = delete;
    TSSHConnection &operator=(const TSSHConnection &) = delete;

    QString SSHHost;
    int SSHPort = 0;
    QString UserName;
    QString AuthenticationKind = QStringLiteral("Password");
    QString Password;
    int LocalPort = 4217;
    int DestPort = 0;

    void Connect();
    void Disconnect();
    bool IsConnected() const;

    // Binds the listening socket on 127.0.0.1 at LocalPort or one of the next
    // 19 ports; LocalPort ends on the port bound (or the last one tried).
    void FindFreeLocalPort();

    // The folder of the host-key store and its file.
    static QString KeyStoreFolder();
    static QString KnownHostsFile();

    // Process-wide host-key question; the interactive program installs one.
    static void SetHostKeyQuestion(THostKeyQuestion question);
    static THostKeyQuestion HostKeyQuestion();

    // The last forwarding failure of the worker (empty when none), so a failed
    // database connect through the tunnel can say what went wrong.
    QString LastChannelError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    void ClientBeforeConnect();
    void ClientServerKeyValidate();
    void OpenProbeChannel();
    void ServeLoop(const QString &host, int destPort, int localPort);
    void SetChannelError(const QString &text);

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_errorMutex;
    QString m_channelError;
};
