#pragma once
// While alive, a MySQL/MariaDB session whose sql_mode is not strict runs in
// STRICT_ALL_TABLES, so a value too long for its column fails with the
// server's message instead of being stored cut with a warning. The session's
// own mode is set back at Restore or at the end. Other databases: nothing.
#include <QString>

class TUniConnection;

class TMysqlStrictMode {
public:
    explicit TMysqlStrictMode(TUniConnection *connection);
    ~TMysqlStrictMode();
    TMysqlStrictMode(const TMysqlStrictMode &) = delete;
    TMysqlStrictMode &operator=(const TMysqlStrictMode &) = delete;

    void Restore();

private:
    TUniConnection *m_connection;
    QString m_before;
    bool m_restore = false;
};
