#pragma once
// Makes the database itself refuse every change while an export or merge
// reads: a statement that writes (behind WITH, inside a called function, as
// SELECT INTO) fails instead of changing data. The query itself runs as one
// statement the database checks (TUniQueryOptions::OneReadingStatement);
// this holds for whatever that statement calls.
//
// SQLite: PRAGMA query_only. PostgreSQL: a READ ONLY transaction, or inside an
// open transaction a savepoint with transaction_read_only on. MySQL/MariaDB:
// the session's transactions read only and a READ ONLY transaction. ODBC:
// the connection's access mode (where the driver honours it) and the same
// statements for the back ends above. End sets the connection back as it
// was, so the window can go on using it.
#include "platform/dac/UniKind.h"

#include <QList>
#include <QString>
#include <functional>

class TUniConnection;

// The connection's kind says what makes it read-only (TUniKind::BeginReadOnly).
class TReadOnlyGuard : private TReadOnlySteps {
public:
    explicit TReadOnlyGuard(TUniConnection *connection) : m_connection(connection) {}
    // Sets the connection back; what fails then is lost (an error is already on its way).
    ~TReadOnlyGuard();
    TReadOnlyGuard(const TReadOnlyGuard &) = delete;
    TReadOnlyGuard &operator=(const TReadOnlyGuard &) = delete;

    // Raises, leaving the connection as it was, when it cannot be made
    // read-only (also for a kind of connection it does not know).
    void Begin();
    // Sets the connection back as it was before Begin; raises when that fails.
    // Nothing happens when Begin was not called.
    void End();
    bool Active() const { return m_active; }
    // After a statement failed: true when the database refused it because it
    // writes (only SQLite tells this apart from other failures; the servers'
    // own messages say it).
    bool RefusedWrite() const;

private:
    void Run(const QString &sql, const QString &undo) override;
    QString Value(const QString &sql) override;
    void OnSqliteHandle() override { m_onSqliteHandle = true; }
    void AtEnd(std::function<void()> undo) override;
    [[noreturn]] void RefuseOpenTransaction() override;
    void Exec(const QString &sql);
    // Runs one undo step; the first failure's message is kept in firstError.
    void RunUndo(const std::function<void()> &undo, QString &firstError);

    TUniConnection *m_connection;
    bool m_active = false;
    // SQLite (also DBF) runs its statements on the handle, past the DBF statement hook.
    bool m_onSqliteHandle = false;
    QList<std::function<void()>> m_undo; // run last first
};
