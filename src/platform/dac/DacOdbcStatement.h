#pragma once
// Parameterised statements on ODBC connections, run through the ODBC API on
// the Qt driver's connection handle. The Qt driver passes a text parameter's
// terminating NUL as part of its length, and some drivers (MariaDB's) store
// it; binding here gives every value its exact length.
#include "platform/dac/DacInternal.h"

#include <QList>
#include <QSqlField>
#include <QVariant>

namespace dac {

class TOdbcStatement {
public:
    // How text holding a NUL character goes to the driver: wide as usual,
    // as narrow UTF-8, or refused with a clear error (the driver would cut it).
    enum class NulText { Wide, Utf8, Refuse };

    // Prepares the text ("?" placeholders) on the connection handle; a
    // statement without parameters (prepare false) is sent directly.
    TOdbcStatement(void *hdbc, const QString &sql, bool prepare = true);
    ~TOdbcStatement();
    TOdbcStatement(const TOdbcStatement &) = delete;
    TOdbcStatement &operator=(const TOdbcStatement &) = delete;

    // Binds the values (one per "?") and executes. A result set is read
    // whole (readAll) or left open for FetchRow. Raises EDatabaseError with
    // the driver's message.
    void Execute(const QList<QVariant> &values, bool readAll = true);
    // Runs the text without parameters and reads every result it gives (a
    // procedure's, several statements'), dropping their rows, as the
    // database's own client does: the error of any of them is raised.
    void ExecuteReadingAllResults();
    // The next row of an open result; false at its end (the cursor closes).
    // At the end every later result is read, dropping its rows: the error of
    // one (a procedure's statement after its rows) is raised, with the
    // cursor already closed (CursorOpen false).
    bool FetchRow(QVariantList &row);
    bool CursorOpen() const { return m_cursorOpen; }
    void CloseCursor();
    int RowsAffected() const { return m_rowsAffected; }
    // Columns of the prepared statement's result as the driver describes it
    // before it runs (0: none, or not told).
    int PreparedColumnCount() const;
    // The schema and base table of each column of the prepared statement's
    // result, as the driver tells them (SQL_DESC_SCHEMA_NAME,
    // SQL_DESC_BASE_TABLE_NAME); empty where it does not.
    QList<std::pair<QString, QString>> PreparedBaseTables() const;
    bool HasResult() const { return !m_columns.isEmpty(); }
    // Columns described as the Qt driver would (sql type, length, Qt type).
    const QList<QSqlField> &Columns() const { return m_columns; }
    // The driver's own type name of each column ("bytea", "longtext").
    const QStringList &TypeNames() const { return m_typeNames; }
    QList<QVariantList> TakeRows() { return std::exchange(m_rows, {}); }

private:
    [[noreturn]] void fail(const QString &what) const;
    struct TParameterBuffers;
    // Binds each value to its "?"; the buffers hold what is bound until the statement ran.
    void bindParameters(const QList<QVariant> &values, TParameterBuffers &buffers);
    // After a run: the rows affected, or the result's columns (and its rows when readAll).
    void takeOutcome(bool readAll);
    void describeResult();
    void readLaterResults();
    QString nulTextRefused(qsizetype parameter) const;
    NulText m_nulText = NulText::Wide;
    bool m_textAsUtf8Bytes = false;
    bool m_sqliteDriver = false;
    QString m_dataSource;
    bool m_cursorOpen = false;
    bool m_prepared = true;
    QString m_sql;
    void *m_stmt = nullptr;
    int m_rowsAffected = -1;
    QList<QSqlField> m_columns;
    QStringList m_typeNames;
    QList<QVariantList> m_rows;
};

}
