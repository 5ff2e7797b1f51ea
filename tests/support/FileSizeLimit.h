#pragma once
// While alive, this process cannot make a file larger than limit bytes (a
// full disk as far as a writer can tell): writes past it fail with EFBIG
// instead of the process being stopped by SIGXFSZ.
#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace testenv {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 limit)
    {
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit lower = m_old;
        lower.rlim_cur = rlim_t(limit);
        m_set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool set() const { return m_set; }

private:
    struct rlimit m_old {};
    void (*m_oldSignal)(int) = nullptr;
    bool m_set = false;
};

} // namespace testenv
