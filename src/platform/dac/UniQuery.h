#pragma once
// Queries of the data-access layer: SQL text with ":name" parameters (bound
// by position underneath), open/execute, forward reading, typed fields.
#include "platform/UFileIdentity.h"
#include "platform/dac/DacFieldTypes.h"
#include "platform/dac/UniConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlQuery;
struct st_mysql;
struct st_mysql_res;
struct pg_conn;
struct pg_result;
struct sqlite3;
struct sqlite3_stmt;
class QSqlRecord;
class QSqlField;
namespace dac {
class TOdbcStatement;
struct TColumnType;
}

// One column of the current row. Values are shared, not copied: a large
// value read from the driver is handed on as is.
class TUniField {
public:
    TUniField(QString name, TFieldType type, int index);

    QString FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int FieldNo() const { return m_index + 1; }
    int Index() const { return m_index; }
    // Declared length (characters or bytes) when the driver reports one, else 0.
    int Size() const { return m_size; }
    bool Required() const { return m_required; }
    // The server's own type: PostgreSQL oid, MySQL type code, ODBC SQL type
    // (NativeType), and its name where known ("bytea", "TEXT", ...).
    int NativeType() const { return m_nativeType; }
    QString NativeTypeName() const { return m_nativeTypeName; }
    // A large object (binary or text): ftBlob, ftMemo, ftWideMemo, ftOraBlob, ...
    bool IsBlob() const { return IsBlobFieldType(m_type); }

    bool IsNull() const { return m_sizeOnly < 0 && m_value.isNull(); }
    // Empty for a large object read as its size only (TUniQueryOptions::LobSizesOnly).
    const QVariant &Value() const { return m_value; }
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    // Raw bytes: binary values as stored, text as UTF-8.
    QByteArray AsBytes() const;
    // Byte length of the value as AsBytes gives it (0 for NULL).
    qint64 DataSize() const;
    // Writes AsBytes to the file, creating or replacing it (a NULL gives an
    // empty file) only once every byte is written. Raises EInOutError naming
    // the file and the system's reason on failure.
    // The written file's identity (TWholeFileWriter::Identity).
    std::optional<TFileIdentity> SaveToFile(const QString &fileName) const;

    // Filled by the layer.
    void setValue(QVariant value)
    {
        m_value = std::move(value);
        m_sizeOnly = -1;
    }
    // A value that is there, known only by its byte size.
    void setSizeOnly(qint64 size)
    {
        m_value = QVariant();
        m_sizeOnly = size;
    }
    bool SizeOnly() const { return m_sizeOnly >= 0; }
    void setSize(int size) { m_size = size; }
    void setRequired(bool required) { m_required = required; }
    void setNative(int type, const QString &name)
    {
        m_nativeType = type;
        m_nativeTypeName = name;
    }

private:
    QString m_name;
    TFieldType m_type;
    int m_index;
    int m_size = 0;
    bool m_required = false;
    int m_nativeType = 0;
    QString m_nativeTypeName;
    QVariant m_value;
    qint64 m_sizeOnly = -1;
};

// A column list with lookup by name (without regard to case).
class TUniFields {
public:
    int Count() const { return int(m_fields.size()); }
    TUniField &operator[](int index) { return *m_fields.at(size_t(index)); }
    const TUniField &operator[](int index) const { return *m_fields.at(size_t(index)); }
    TUniField *FindField(const QString &name) const;
    // Raises EDatabaseError "Field 'x' not found".
    TUniField &FieldByName(const QString &name) const;
    QStringList Names() const;
    void clear() { m_fields.clear(); }
    TUniField &add(const QString &name, TFieldType type);

private:
    std::vector<std::unique_ptr<TUniField>> m_fields;
};

class TUniParam {
public:
    explicit TUniParam(QString name) : m_name(std::move(name)) {}

    QString Name() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    void SetDataType(TFieldType type) { m_type = type; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType type) { m_paramType = type; }

    bool IsNull() const { return m_value.isNull(); }
    // NULL, keeping the data type.
    void Clear() { m_value = QVariant(); }
    const QVariant &Value() const { return m_value; }
    void SetValue(const QVariant &value);

    QString AsString() const { return m_value.toString(); }
    void SetAsString(const QString &value);
    void SetAsWideString(const QString &value);
    int AsInteger() const { return m_value.toInt(); }
    void SetAsInteger(int value);
    qint64 AsLargeInt() const { return m_value.toLongLong(); }
    void SetAsLargeInt(qint64 value);
    double AsFloat() const { return m_value.toDouble(); }
    void SetAsFloat(double value);
    bool AsBoolean() const { return m_value.toBool(); }
    void SetAsBoolean(bool value);
    QDateTime AsDateTime() const { return m_value.toDateTime(); }
    void SetAsDateTime(const QDateTime &value);
    void SetAsDate(const QDate &value);
    void SetAsTime(const QTime &value);
    QByteArray AsBytes() const { return m_value.toByteArray(); }
    void SetAsBytes(const QByteArray &value); // ftVarBytes
    void SetAsBlob(const QByteArray &value);  // ftBlob
    void SetAsMemo(const QString &value);     // ftMemo

    // Loads the value from a file's bytes as a large object of the given type.
    // Binary kinds keep the bytes unchanged. Text kinds take the bytes as
    // UTF-8 (or UTF-16 when the file starts with a UTF-16 byte-order mark).
    // Only ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftOraBlob, ftOraClob and
    // ftWideMemo can be loaded: other types raise "Data type is not supported".
    // A file that cannot be read raises EInOutError naming it.
    void LoadFromFile(const QString &fileName, TFieldType blobType);
    void LoadFromBytes(const QByteArray &bytes, TFieldType blobType);

    // The value handed to the driver for the given provider.
    QVariant boundValue(TProviderKind provider) const;

private:
    QString m_name;
    TFieldType m_type = ftUnknown;
    TParamType m_paramType = ptUnknown;
    QVariant m_value;
    // Raw bytes of a text LOB that are not valid text (SQLite keeps them as is).
    bool m_rawText = false;
};

class TUniParams {
public:
    int Count() const { return int(m_params.size()); }
    TUniParam &operator[](int index) { return *m_params.at(size_t(index)); }
    TUniParam *FindParam(const QString &name) const;
    // Raises EDatabaseError "Parameter 'x' not found".
    TUniParam &ParamByName(const QString &name) const;
    void Clear() { m_params.clear(); }
    // Keeps the values of parameters whose names stay.
    void rebuild(const QStringList &names);

private:
    std::vector<std::unique_ptr<TUniParam>> m_params;
};

// Options that mirror the component pack's query options.
struct TUniQueryOptions {
    // Forward only: the driver is asked not to keep fetched rows.
    bool UniDirectional = false;
    // Rows per fetch (advisory; Qt drivers decide).
    int FetchRows = 25;
    // RecordCount runs a separate "select count(*)" of the statement.
    bool QueryRecCount = false;
    // Forward-only SQLite selects without parameters: a large object's field
    // gives only its size (DataSize; SizeOnly true), and its value is read on
    // request (TUniQuery::FetchValue). A grid shows a picture for it, and
    // neither SQLite nor the driver copies the value. Forward-only PostgreSQL
    // selects outside a transaction ask the server for the sizes: there the
    // value cannot be read on request (FetchValue raises).
    bool LobSizesOnly = false;
    // Streamed PostgreSQL times and timestamps with more than milliseconds
    // (which a Qt value cannot hold) come as the server's text, so a value
    // written back keeps its microseconds.
    bool ExactTimes = false;
    // Result columns (by name) whose large values come whole even with
    // LobSizesOnly: the keys a grid finds its rows by.
    QStringList WholeColumns;
    // Streamed PostgreSQL rows lend their binary values to the fields instead
    // of copying them, so a large value is held once less. Such a value, and
    // every copy of it, is valid only until the next row (Next, Close): for
    // readers that use each value at once (the export writes it to its file).
    bool LendRowValues = false;
    // The text runs only as one statement that the database itself parses
    // and checks, and only when that statement returns rows (an export's
    // select): PostgreSQL and MySQL prepare it on the server (a second
    // statement is an error there), SQLite prepares it under an authorizer
    // that allows reading only, ODBC with SQLPrepare. A refused text raises
    // EDatabaseError before any of it runs. QueryRecCount's count statement
    // (the text inside "select count(*) from (...)") is held to the same
    // rules; it runs the text a second time.
    bool OneReadingStatement = false;
};

class TUniQuery : public TObject {
public:
    explicit TUniQuery(TUniConnection *connection = nullptr);
    ~TUniQuery() override;
    TUniQuery(const TUniQuery &) = delete;
    TUniQuery &operator=(const TUniQuery &) = delete;

    TUniConnection *Connection() const { return m_connection; }
    void SetConnection(TUniConnection *connection);

    // SQL text. Setting it closes the query, drops the prepared statement and
    // re-reads the parameters (values of names that stay are kept).
    QString SQLText() const { return m_sql; }
    void SetSQL(const QString &sql);
    void AddSQL(const QString &line); // appends a line
    void ClearSQL() { SetSQL(QString()); }

    TUniParams &Params() { return m_params; }
    TUniParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    TUniQueryOptions &Options() { return m_options; }
    TSpecificOptions &SpecificOptions() { return m_specificOptions; }
    bool UniDirectional() const { return m_options.UniDirectional; }
    void SetUniDirectional(bool value) { m_options.UniDirectional = value; }
    int FetchRows() const { return m_options.FetchRows; }
    void SetFetchRows(int rows) { m_options.FetchRows = rows; }

    // Prepares the statement once; later executions only rebind parameters.
    void Prepare();
    void UnPrepare();
    bool Prepared() const { return m_prepared; }

    // Runs the statement. A statement that returns rows leaves the query open
    // on its first row; any other sets RowsAffected.
    void Execute();
    // Like Execute, for statements that return rows.
    void Open();
    // Like Execute, for statements that do not return rows.
    void ExecSQL() { Execute(); }
    // Runs the SQL text as it stands, without reading parameters from it
    // (scripts, where ":" is literal text).
    void ExecuteText();
    void Close();
    bool Active() const { return m_active; }
    // The last execution returned a result set.
    bool IsQuery() const { return m_isQuery; }
    int RowsAffected() const { return m_rowsAffected; }

    bool Eof() const { return m_eof; }
    bool Bof() const { return m_recNo <= 1; }
    void Next();
    // Back to the first row (re-executes a forward-only query).
    void First();
    // 1-based number of the current row (0 when none).
    int RecNo() const { return m_recNo; }
    // Rows of the result: with QueryRecCount a separate count statement,
    // otherwise the driver's count when it knows it, else -1. Raises
    // EDatabaseError when the count statement fails.
    int RecordCount();

    // The whole value of a field of the current row, also where the field
    // holds its size only.
    QVariant FetchValue(int index);

    TUniFields &Fields() { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TUniField &FieldByName(const QString &name) const { return m_fields.FieldByName(name); }
    TUniField *FindField(const QString &name) const { return m_fields.FindField(name); }

    // The statement as sent to the driver and the parameter name of each "?".
    const TParsedSql &ParsedSQL() const { return m_parsed; }

    // Called by the connection: drop the Qt statement (disconnect) or forget
    // the connection (it is being destroyed).
    void releaseStatement();
    void detachConnection();
    // Reads the rest of a streamed result into memory, so the connection can
    // run another statement without the driver discarding those rows.
    void bufferPendingRows();

private:
    void requireConnection() const;
    void bindTo(QSqlQuery &query) const;
    void runStatement();
    void readFieldDefs(const QSqlRecord &record, const QVariant &handle);
    void addField(const QSqlField &column, const dac::TColumnType &type);
    // Leaves a query that returns rows open on its first row.
    void openRows();
    void readRow();
    // Moves a fetched row into the fields; clearValues empties them.
    void showRow(QVariantList &row);
    void clearValues();
    bool startMysqlStream();
    // Runs sql on the client library's handle and streams its first result.
    void runMysqlStream(st_mysql *my, const QByteArray &sql);
    bool fetchMysqlRow(QVariantList &row);
    // Reads every result after the current one, dropping their rows; the
    // first error among them ("" for none) with its number in code.
    static QString readLaterMysqlResults(st_mysql *my, unsigned int &code);
    void endMysqlStream();
    // oneStatement: the text is prepared whatever it looks like, and a text
    // the server refuses (or one that returns no rows) raises.
    bool startPgStream(bool oneStatement = false);
    // lend: binary values point into the row's result, kept as m_pgRow.
    bool fetchPgRow(QVariantList &row, bool lend = false);
    void endPgStream();
    bool startSqliteStream();
    bool fetchSqliteRow();
    void endSqliteStream();
    void countRows();
    // OneReadingStatement: the text checked and run by the database kind's own rules.
    void executeOneStatement();
    void countOneStatement();
    void executeOneMysql();
    void executeOneSqlite();
    void executeOneOdbc();
    // Raises when the prepared PostgreSQL statement calls a function that
    // reaches past its read-only transaction (the server's plan of it says).
    // PostgreSQL: the functions the statement calls, before anything of it runs.
    void checkPgCalls();
    void endSqliteAuthorizer();
    // Reads the Qt driver's result of the statement just run into the fields.
    void openDriverResult();
    bool usesDirectOdbc() const;
    QList<QVariant> boundValues() const;
    // EDatabaseError, or EFatalDatabaseError when the code or the connection's
    // state says no later statement can succeed (see DacFailure.h).
    [[noreturn]] void raise(const QString &what, const QString &nativeCode = QString()) const;
    [[noreturn]] void raise(const QSqlError &error) const;

    TUniConnection *m_connection = nullptr;
    QString m_sql;
    TParsedSql m_parsed;
    TUniParams m_params;
    TUniFields m_fields;
    TUniQueryOptions m_options;
    TSpecificOptions m_specificOptions;
    std::unique_ptr<QSqlQuery> m_query;
    // Parameterised statements on ODBC connections bypass the Qt driver's binding.
    std::unique_ptr<dac::TOdbcStatement> m_odbc;
    // Forward-only MySQL selects without parameters read rows one at a time
    // from the client library (the Qt driver keeps the whole result).
    st_mysql_res *m_myStream = nullptr;
    st_mysql *m_myConn = nullptr;
    QList<QMetaType> m_myTypes;
    // Forward-only PostgreSQL selects without parameters read rows one at a
    // time on the libpq connection, bytea decoded straight into its bytes.
    pg_conn *m_pgConn = nullptr;
    pg_result *m_pgNext = nullptr;
    // The current row's result while the fields borrow its values (LendRowValues).
    pg_result *m_pgRow = nullptr;
    bool m_pgStream = false;
    // Columns whose values the server gave as byte sizes (LobSizesOnly).
    QList<bool> m_pgSized;
    // Forward-only SQLite selects with LobSizesOnly step the statement here:
    // the driver would copy every large value.
    sqlite3_stmt *m_liteStmt = nullptr;
    bool m_liteStepped = false; // the first row was stepped to describe the columns
    // The SQLite handle whose read-only authorizer this query installed.
    sqlite3 *m_liteAuthorized = nullptr;
    QList<bool> m_liteLobs;
    bool m_prepared = false;
    bool m_active = false;
    bool m_isQuery = false;
    bool m_eof = true;
    int m_recNo = 0;
    int m_rowsAffected = -1;
    QList<QVariantList> m_buffer;
    qsizetype m_bufferPos = 0;
    bool m_buffered = false;
    bool m_countKnown = false;
    bool m_callsChecked = false; // the count of a statement whose calls were checked
    qint64 m_count = 0;
    QString m_countError;
};
