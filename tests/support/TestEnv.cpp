/*
 * Reads the live-server settings from QV_* environment variables, falling back to fixed loopback
 * defaults, and hands out per-process folders and names. One atomic counter numbers both
 * makeTempDir folders and uniqueName names, so no suffix repeats within a process, even across
 * threads. setHome must run before makeTempDir, because an empty g_home makes QDir point at the
 * current folder.
 */
#include "support/TestEnv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace testenv {

namespace {
QString env(const char *name, const QString &fallback)
{
    // An empty variable counts as unset, so QV_PG_HOST set to nothing still gives the fallback.
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}
int envInt(const char *name, int fallback)
{
    bool ok = false;
    // A value that does not parse as an integer leaves ok false and gives the fallback.
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}
QAtomicInt g_counter;
QString g_home;
}

Server postgres()
{
    return {env("QV_PG_HOST", "127.0.0.1"), envInt("QV_PG_PORT", 55432), env("QV_PG_USER", "quorvane"),
            env("QV_PG_PASSWORD", "quorvane"), env("QV_PG_DATABASE", "quorvane_test")};
}

Server mariadb()
{
    return {env("QV_MY_HOST", "127.0.0.1"), envInt("QV_MY_PORT", 53306), env("QV_MY_USER", "quorvane"),
            env("QV_MY_PASSWORD", "quorvane"), env("QV_MY_DATABASE", "quorvane_test")};
}

Server ssh()
{
    return {env("QV_SSH_HOST", "127.0.0.1"), envInt("QV_SSH_PORT", 52222), env("QV_SSH_USER", "qvtunnel"),
            env("QV_SSH_PASSWORD", "qvtunnel-pw"), QString()};
}

QString odbcPostgresDsn()
{
    return QStringLiteral("qv_pg");
}
QString odbcMariaDbDsn()
{
    return QStringLiteral("qv_my");
}
QString odbcSqliteDsn()
{
    return QStringLiteral("qv_sqlite");
}
QString serversDir()
{
    return env("QV_SERVERS_DIR", "/tmp/qv-servers");
}

QString homeDir()
{
    return g_home;
}

void setHome(const QString &home)
{
    g_home = home;
}

QString makeTempDir(const QString &prefix)
{
    const QString path =
        QDir(g_home).filePath(QStringLiteral("%1-%2").arg(prefix).arg(g_counter.fetchAndAddOrdered(1)));
    QDir().mkpath(path);
    return path;
}

QString uniqueName(const QString &prefix)
{
    return QStringLiteral("%1_%2_%3")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(g_counter.fetchAndAddOrdered(1));
}

}
