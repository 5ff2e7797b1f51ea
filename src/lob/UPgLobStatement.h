#pragma once
// The PostgreSQL statement of the importer: large binary values go in binary
// form, straight from the caller's buffer.
#include "lob/ULobDirectStatement.h"

struct pg_conn;

class TPgLobStatement : public TLobDirectStatement {
public:
    // The PostgreSQL connection behind a data-access connection, or nullptr.
    static pg_conn *HandleOf(TUniConnection *connection);

    explicit TPgLobStatement(pg_conn *handle);
    ~TPgLobStatement() override;
    TPgLobStatement(const TPgLobStatement &) = delete;
    TPgLobStatement &operator=(const TPgLobStatement &) = delete;

    void Prepare(const QString &sql, int paramCount) override;
    int Execute(const QList<Param> &params) override;
    QString Placeholder(int number) const override { return u'$' + QString::number(number); }

private:
    pg_conn *m_handle;
    QByteArray m_name;
    bool m_prepared = false;
};
