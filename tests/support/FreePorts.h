#pragma once
// Loopback ports no other process holds, from the kernel rather than from
// guesses, so parallel test processes never meet on a port.
#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace testenv {

// A port free right now: the kernel's pick for port 0, released again.
inline int freeTcpPort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "no free loopback port: " << s.errorString().toStdString();
        return 0;
    }
    return s.serverPort();
}

// A run of consecutive loopback ports, all held by this object until a test
// releases one (to let the code under test bind it) or the object ends.
class HeldPortRun {
public:
    explicit HeldPortRun(int count)
    {
        for (int attempt = 0; attempt < 50 && m_held.empty(); ++attempt) {
            const int base = freeTcpPort();
            if (base <= 0 || base + count > 65536)
                continue;
            for (int p = base; p < base + count; ++p) {
                auto s = std::make_unique<QTcpServer>();
                if (!s->listen(QHostAddress::LocalHost, quint16(p))) {
                    m_held.clear(); // taken by somebody else: try another run
                    break;
                }
                m_held[p] = std::move(s);
            }
            if (!m_held.empty())
                m_base = base;
        }
        if (m_held.empty())
            ADD_FAILURE() << "no run of " << count << " free loopback ports";
    }
    int base() const { return m_base; }
    void release(int port) { m_held.erase(port); }

private:
    int m_base = 0;
    std::map<int, std::unique_ptr<QTcpServer>> m_held;
};

}
