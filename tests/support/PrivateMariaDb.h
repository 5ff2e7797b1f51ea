#pragma once
// A MariaDB server of the test's own, on a free loopback port, started with
// the server options a test needs (a small max_allowed_packet, say), so the
// machine's shared server keeps its settings. Its user may use the database
// quorvane_test only and cannot change global values. Shut down and removed
// again at the end.
#include "support/TestEnv.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testenv {

class PrivateMariaDb {
public:
    explicit PrivateMariaDb(const QStringList &serverOptions);
    ~PrivateMariaDb();
    PrivateMariaDb(const PrivateMariaDb &) = delete;
    PrivateMariaDb &operator=(const PrivateMariaDb &) = delete;

    // Empty when the server runs; else why it does not.
    const QString &failure() const { return m_failure; }
    Server server() const;
    // The program's command-line logon: natively, and through the MariaDB
    // ODBC driver by a connection string.
    QStringList logon() const;
    QStringList odbcLogon() const;

private:
    bool run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray());
    QString m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_server;
    QString m_failure;
};

}
