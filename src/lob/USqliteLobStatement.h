#pragma once
// The SQLite statement of the importer: large binary values are bound from
// the caller's buffer without a copy.
#include "lob/ULobDirectStatement.h"

struct sqlite3;
struct sqlite3_stmt;

class TSqliteLobStatement : public TLobDirectStatement {
public:
    explicit TSqliteLobStatement(sqlite3 *handle) : m_handle(handle) {}
    ~TSqliteLobStatement() override;
    TSqliteLobStatement(const TSqliteLobStatement &) = delete;
    TSqliteLobStatement &operator=(const TSqliteLobStatement &) = delete;

    void Prepare(const QString &sql, int paramCount) override;
    int Execute(const QList<Param> &params) override;
    QString Placeholder(int number) const override { return u'?' + QString::number(number); }

private:
    [[noreturn]] void Fail() const;
    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
};
