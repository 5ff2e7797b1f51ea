#include "lob/USqliteLobStatement.h"

#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"

#include <sqlite3.h>

TSqliteLobStatement::~TSqliteLobStatement()
{
    sqlite3_finalize(m_stmt);
}

void TSqliteLobStatement::Fail() const
{
    dac::RaiseDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_handle)), TProviderKind::SQLite,
                            QString::number(sqlite3_errcode(m_handle)));
}

void TSqliteLobStatement::Prepare(const QString &sql, int)
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        Fail();
}

int TSqliteLobStatement::Execute(const QList<Param> &params)
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < params.size(); ++i) {
        const Param &p = params[i];
        int rc = SQLITE_OK;
        switch (p.kind) {
        case Param::Integer: rc = sqlite3_bind_int64(m_stmt, i + 1, p.number); break;
        // 64-bit lengths: a length cut to int would store only part of a
        // value above 2 GB; too long a value is SQLite's own error.
        case Param::Text:
            rc = sqlite3_bind_text64(m_stmt, i + 1, p.value.constData(), sqlite3_uint64(p.value.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Param::Blob: // the caller's buffer lives until the step is done
            rc = sqlite3_bind_blob64(m_stmt, i + 1, p.value.constData(), sqlite3_uint64(p.value.size()), SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            Fail();
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_reset(m_stmt);
        dac::RaiseDatabaseError(message, TProviderKind::SQLite, QString::number(rc));
    }
    const int changed = sqlite3_changes(m_handle);
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt); // the blob buffer goes with the caller
    return changed;
}
