#pragma once
// A loopback port that passes TCP connections on to a target port and can
// break them the hard way (reset) once a number of bytes went one way, so a
// test can lose a server in the middle of a program's run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace testenv {

class TcpRelay {
public:
    enum Direction { Up, Down }; // towards the target, or back from it

    // Breaks every connection once more than cutAfter bytes went in direction
    // (0: never).
    TcpRelay(int targetPort, Direction direction = Down, long long cutAfter = 0)
        : m_target(targetPort), m_direction(direction), m_cutAfter(cutAfter)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(m_listen, 8) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TcpRelay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    int port() const { return m_port; }
    bool cut() const { return m_didCut; }
    // Breaks the connections now and every one that follows; returns once done.
    void cutNow()
    {
        m_cutRequested = true;
        while (!m_didCut)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    struct Pair {
        int client, server;
    };

    static void reset(int fd)
    {
        linger l{1, 0}; // close with a reset, as a killed peer's host does
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }

    // A send cut short by a signal goes on; only a broken peer ends it.
    static bool sendAll(int fd, const char *data, size_t size)
    {
        while (size > 0) {
            const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    void run()
    {
        std::vector<Pair> pairs;
        long long moved = 0;
        std::vector<char> buffer(65536);
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair &p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            const int ready = ::poll(fds.data(), fds.size(), 20);
            if (m_cutRequested) {
                for (const Pair &p : pairs) {
                    // The client's side ends in order, as a tunnel closes
                    // its end; the server's is torn down.
                    ::close(p.client);
                    reset(p.server);
                }
                pairs.clear();
                m_didCut = true;
                if (fds[0].revents & POLLIN) // a connection after the cut is refused
                    reset(::accept(m_listen, nullptr, nullptr));
                continue;
            }
            if (ready <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_port = htons(uint16_t(m_target));
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
                    pairs.push_back({client, server});
                } else {
                    if (client >= 0)
                        ::close(client);
                    ::close(server);
                }
                continue; // the poll set changed
            }
            bool cutNow = false;
            std::vector<bool> closed(pairs.size(), false);
            for (size_t i = 0; i < pairs.size() && !cutNow; ++i) {
                for (int side = 0; side < 2; ++side) {
                    const pollfd &p = fds[1 + 2 * i + side];
                    if (!p.revents)
                        continue;
                    const int from = side == 0 ? pairs[i].client : pairs[i].server;
                    const int to = side == 0 ? pairs[i].server : pairs[i].client;
                    const auto n = ::recv(from, buffer.data(), buffer.size(), 0);
                    if (n <= 0) {
                        closed[i] = true;
                        break;
                    }
                    if ((side == 0) == (m_direction == Up)) {
                        moved += n;
                        if (m_cutAfter > 0 && moved > m_cutAfter) {
                            // Told before the break: the program may see it
                            // and exit before this thread runs again.
                            m_didCut = true;
                            cutNow = true;
                            break;
                        }
                    }
                    if (!sendAll(to, buffer.data(), size_t(n))) {
                        closed[i] = true;
                        break;
                    }
                }
            }
            for (size_t i = pairs.size(); i-- > 0;) {
                if (cutNow || closed[i]) {
                    reset(pairs[i].client);
                    reset(pairs[i].server);
                    pairs.erase(pairs.begin() + long(i));
                }
            }
        }
        for (const Pair &p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    int m_target;
    Direction m_direction;
    long long m_cutAfter;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_didCut{false};
    std::atomic<bool> m_cutRequested{false};
    std::thread m_thread;
};

}
