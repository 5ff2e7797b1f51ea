#pragma once
// A loopback proxy in front of a database server that breaks one connection
// at a chosen moment: right after the server has answered the first COMMIT
// (the simple-query COMMIT of PostgreSQL, the COM_QUERY "COMMIT" of MySQL),
// both directions are closed. The client then knows its commit succeeded and
// loses the connection on its next statement. Other connections pass.
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace testenv {

class CuttingProxy {
public:
    CuttingProxy(const QString &host, int port);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy &) = delete;
    CuttingProxy &operator=(const CuttingProxy &) = delete;

    // The local port to connect to; 0 when the proxy could not listen.
    int port() const { return m_port; }
    // Whether a connection was cut after a commit.
    bool cut() const { return m_cut; }

private:
    void acceptLoop();
    void relay(int client);

    QString m_host;
    int m_serverPort = 0;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_cut{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays;
};

}
