#pragma once
// Environment variables set for a scope (a private XDG home, a desktop with
// no programs): each gets its earlier value back at the end, or is unset
// again when it had none.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace testenv {

class ScopedEnv {
public:
    explicit ScopedEnv(const QList<QPair<const char *, QString>> &values)
    {
        for (const auto &[name, value] : values) {
            m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qputenv(name, value.toUtf8());
        }
    }
    ~ScopedEnv()
    {
        for (const auto &[name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QList<QPair<const char *, std::optional<QByteArray>>> m_saved;
};

}
