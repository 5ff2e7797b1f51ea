#include "platform/dac/UniMetaData.h"
#include "platform/dac/DacInternal.h"

#include <sql.h>
#include <sqlext.h>

#include <QRegularExpression>

namespace {

// A restriction in double quotes is an exact name; otherwise the text as given.
QString restrictionName(const TSpecificOptions &r, const QString &key)
{
    // Example: a restriction of "a""b" in quotes yields a"b; one of  Orders  yields Orders, with
    // only the surrounding blanks removed.
    QString v = r.Values(key).trimmed();
    // The size check keeps a lone quote character from being stripped down to nothing.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) {
        v = v.mid(1, v.size() - 2);
        v.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return v;
}

// Any means no TABLE_TYPE restriction was given.
enum class TableKind { Any, Table, View };

TableKind tableKind(const QString &type)
{
    // Any non-empty text other than VIEW counts as Table, so "BASE TABLE", "table" and unknown
    // words all select tables.
    const QString t = type.trimmed().toUpper();
    if (t.isEmpty())
        return TableKind::Any;
    if (t == u"VIEW")
        return TableKind::View;
    return TableKind::Table; // "TABLE", "BASE TABLE"
}

QVariant textOrNull(const QVariant &v)
{
    // Null stays null, so a missing value is not confused with an empty string; everything else
    // becomes text because the fields are created as ftString.
    return v.isNull() ? QVariant() : QVariant(v.toString());
}

// Runs a catalog statement with bound values and hands every row on.
void readRows(TUniConnection *connection, const QString &sql, const QList<QPair<QString, QString>> &binds,
              TUniMetaData &out)
{
    // Values are taken by position, so each reader's SELECT must list its columns in the order
    // columnsOf gives for the kind.
    TUniQuery q(connection);
    q.SetSQL(sql);
    for (const auto &b : binds)
        q.ParamByName(b.first).SetAsString(b.second);
    q.Open();
    while (!q.Eof()) {
        QVariantList row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row << textOrNull(q.Fields()[i].Value());
        out.addRow(row);
        q.Next();
    }
}

// The kind is compared case-insensitively; an empty list marks an unknown kind, which Open refuses
// before any reader runs.
QStringList columnsOf(const QString &kind)
{
    const QString k = kind.toLower();
    if (k == u"tables")
        return {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("TABLE_TYPE")};
    if (k == u"columns")
        return {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),   QStringLiteral("TABLE_NAME"),
                QStringLiteral("COLUMN_NAME"),   QStringLiteral("POSITION"),       QStringLiteral("DATA_TYPE"),
                QStringLiteral("DATA_LENGTH"),   QStringLiteral("DATA_PRECISION"), QStringLiteral("DATA_SCALE"),
                QStringLiteral("NULLABLE"),      QStringLiteral("DEFAULT_VALUE")};
    if (k == u"indexes")
        return {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("INDEX_NAME"), QStringLiteral("UNIQUE")};
    if (k == u"indexcolumns")
        return {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("INDEX_NAME"),    QStringLiteral("COLUMN_NAME"),  QStringLiteral("COLUMN_POSITION"),
                QStringLiteral("SORT_ORDER")};
    if (k == u"specialcolumns")
        return {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_POSITION")};
    return {};
}

// ---- SQLite (and the DBF engine on it) ----------------------------------------------

QStringList sqliteTables(TUniConnection *c, const QString &table, TableKind kind)
{
    // The temp schema's catalog is merged in so temporary tables and views are listed too.
    QString sql = QStringLiteral("select name, type from (select name, type from sqlite_master union all "
                                 "select name, type from sqlite_temp_master) where ");
    if (kind == TableKind::Table)
        sql += QStringLiteral("type = 'table'");
    else if (kind == TableKind::View)
        sql += QStringLiteral("type = 'view'");
    else
        sql += QStringLiteral("type in ('table', 'view')");
    // The table name is bound rather than pasted into the text, so quotes in it need no escaping.
    QList<QPair<QString, QString>> binds;
    if (!table.isEmpty()) {
        sql += QStringLiteral(" and name = :t");
        binds << qMakePair(QStringLiteral("t"), table);
    }
    sql += QStringLiteral(" order by name");
    // A TUniMetaData with no connection serves only as a row buffer: its Open skips any query and
    // just rewinds over the rows already added.
    TUniMetaData rows(nullptr);
    rows.addColumns({QStringLiteral("name"), QStringLiteral("type")});
    readRows(c, sql, binds, rows);
    rows.Open();
    QStringList names;
    while (!rows.Eof()) {
        // Each entry packs name and type as "name<TAB>type", e.g. "orders\ttable", which callers
        // split again with section.
        names << rows.FieldByName(QStringLiteral("name")).AsString() + u'\t'
                + rows.FieldByName(QStringLiteral("type")).AsString();
        rows.Next();
    }
    return names;
}

void sqliteRead(TUniConnection *c, const QString &kind, const TSpecificOptions &r, TUniMetaData &out)
{
    const QString k = kind.toLower();
    const QString table = restrictionName(r, QStringLiteral("TABLE_NAME"));
    if (k == u"tables") {
        for (const QString &entry : sqliteTables(c, table, tableKind(r.Values(QStringLiteral("TABLE_TYPE"))))) {
            // Only "view" maps to VIEW; every other stored type is reported as TABLE. Catalog and
            // schema are empty strings because SQLite has neither here.
            const QString type = entry.section(u'\t', 1) == u"view" ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
            out.addRow({QString(), QString(), entry.section(u'\t', 0, 0), type});
        }
        return;
    }
    // The other kinds work per table: the one named in the restriction, or every table and view in
    // the database.
    QStringList tables;
    if (!table.isEmpty())
        tables << table;
    else
        for (const QString &entry : sqliteTables(c, QString(), TableKind::Any))
            tables << entry.section(u'\t', 0, 0);
    for (const QString &t : std::as_const(tables)) {
        if (k == u"columns" || k == u"specialcolumns") {
            TUniQuery q(c);
            // notnull, unique and desc are quoted so SQLite reads them as column names, not
            // keywords.
            q.SetSQL(QStringLiteral("select cid, name, type, \"notnull\", dflt_value, pk from pragma_table_info(:t)"));
            q.ParamByName(QStringLiteral("t")).SetAsString(t);
            q.Open();
            QList<QPair<int, QString>> keys;
            while (!q.Eof()) {
                const QString name = q.FieldByName(QStringLiteral("name")).AsString();
                if (k == u"columns") {
                    const QString declared = q.FieldByName(QStringLiteral("type")).AsString().trimmed();
                    QString base = declared;
                    QVariant length, precision, scale;
                    // Compiled once for all calls. It splits a declared type such as DECIMAL(10,2)
                    // into base DECIMAL, first number 10 and second number 2; declared types
                    // without parentheses keep their whole text as base.
                    static const QRegularExpression re(
                        QStringLiteral("^([^(]*)\\(\\s*([0-9]+)\\s*(?:,\\s*([0-9]+)\\s*)?\\)"));
                    const auto m = re.match(declared);
                    if (m.hasMatch()) {
                        base = m.captured(1).trimmed();
                        const QString lower = base.toLower();
                        // A substring test, so DECIMAL, NUMERIC and NUMBER all count as numeric.
                        // DECIMAL(10,2) gives precision 10 and scale 2; NUMERIC(5) gives precision
                        // 5 and scale "0"; VARCHAR(40) gives length 40 and no precision or scale.
                        if (lower.contains(u"dec") || lower.contains(u"num")) {
                            precision = m.captured(2);
                            scale = m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3);
                        } else {
                            length = m.captured(2);
                        }
                    }
                    // cid counts from 0, so the first column gets POSITION 1; NULLABLE is "0" when
                    // the column is declared NOT NULL and "1" otherwise.
                    out.addRow({QString(), QString(), t, name, q.FieldByName(QStringLiteral("cid")).AsInteger() + 1,
                                base, length, precision, scale,
                                q.FieldByName(QStringLiteral("notnull")).AsInteger() ? QStringLiteral("0")
                                                                                     : QStringLiteral("1"),
                                textOrNull(q.FieldByName(QStringLiteral("dflt_value")).Value())});
                } else {
                    // pk is the column's 1-based place in the primary key and 0 for columns
                    // outside it.
                    const int pk = q.FieldByName(QStringLiteral("pk")).AsInteger();
                    if (pk > 0)
                        keys << qMakePair(pk, name);
                }
                q.Next();
            }
            // Sorting on the key place makes key columns come out in key order rather than table
            // order; for the columns kind the list stays empty and nothing is added.
            std::sort(keys.begin(), keys.end());
            for (const auto &key : std::as_const(keys))
                out.addRow({QString(), QString(), t, key.second, key.first});
            continue;
        }
        if (k == u"indexes" || k == u"indexcolumns") {
            TUniQuery q(c);
            q.SetSQL(QStringLiteral("select name, \"unique\" from pragma_index_list(:t) order by name"));
            q.ParamByName(QStringLiteral("t")).SetAsString(t);
            q.Open();
            QStringList indexes;
            while (!q.Eof()) {
                const QString index = q.FieldByName(QStringLiteral("name")).AsString();
                // UNIQUE is stored as a bool. Names are collected for a second pass so each
                // index's columns are read with a query of their own once this one is done.
                if (k == u"indexes")
                    out.addRow(
                        {QString(), QString(), t, index, q.FieldByName(QStringLiteral("unique")).AsInteger() != 0});
                indexes << index;
                q.Next();
            }
            if (k == u"indexcolumns") {
                for (const QString &index : std::as_const(indexes)) {
                    TUniQuery cols(c);
                    // key = 1 keeps only the index's own key columns and drops the extra entries
                    // xinfo adds; name is null for an expression column and stays null through
                    // textOrNull.
                    cols.SetSQL(QStringLiteral(
                        "select seqno, name, \"desc\" from pragma_index_xinfo(:i) where key = 1 order by seqno"));
                    cols.ParamByName(QStringLiteral("i")).SetAsString(index);
                    cols.Open();
                    while (!cols.Eof()) {
                        out.addRow({QString(), QString(), t, index,
                                    textOrNull(cols.FieldByName(QStringLiteral("name")).Value()),
                                    cols.FieldByName(QStringLiteral("seqno")).AsInteger() + 1,
                                    cols.FieldByName(QStringLiteral("desc")).AsInteger() ? QStringLiteral("DESC")
                                                                                         : QStringLiteral("ASC")});
                        cols.Next();
                    }
                }
            }
            continue;
        }
    }
}

// ---- PostgreSQL ---------------------------------------------------------------

void postgresRead(TUniConnection *c, const QString &kind, const TSpecificOptions &r, TUniMetaData &out)
{
    // where is built from fragments that each begin with " and ", so they can follow the fixed
    // condition of every query below.
    const QString k = kind.toLower();
    const QString schema = restrictionName(r, QStringLiteral("TABLE_SCHEMA"));
    const QString table = restrictionName(r, QStringLiteral("TABLE_NAME"));
    QList<QPair<QString, QString>> binds;
    QString where;
    if (!schema.isEmpty()) {
        where += QStringLiteral(" and n.nspname = :s");
        binds << qMakePair(QStringLiteral("s"), schema);
    } else {
        where += QStringLiteral(
            " and n.nspname not in ('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_toast%'");
    }
    if (!table.isEmpty()) {
        where += QStringLiteral(" and t.relname = :t");
        binds << qMakePair(QStringLiteral("t"), table);
    }
    QString sql;
    if (k == u"tables") {
        const TableKind tk = tableKind(r.Values(QStringLiteral("TABLE_TYPE")));
        // relkind codes: r plain, p partitioned and f foreign tables; v views and m materialized
        // views, the last two reported as VIEW.
        const QString kinds = tk == TableKind::Table ? QStringLiteral("'r','p','f'")
            : tk == TableKind::View                  ? QStringLiteral("'v','m'")
                                                     : QStringLiteral("'r','p','f','v','m'");
        sql = QStringLiteral("select current_database(), n.nspname, t.relname, "
                             "case when t.relkind in ('v','m') then 'VIEW' else 'TABLE' end "
                             "from pg_class t join pg_namespace n on n.oid = t.relnamespace "
                             "where t.relkind in (%1)%2 order by n.nspname, t.relname")
                  .arg(kinds, where);
    } else if (k == u"columns") {
        // atttypmod carries length plus 4 for varchar, bpchar, bit and varbit (varchar(40) stores
        // 44, giving 40); for numeric, typmod minus 4 packs precision in the high 16 bits and
        // scale in the low 16. Example: numeric(10,2) stores 655366, minus 4 is 655362, shifted
        // gives 10 and masked gives 2. Unconstrained types store -1 and fail the > 4 test, giving
        // null. attnum > 0 skips system columns.
        sql = QStringLiteral(
                  "select current_database(), n.nspname, t.relname, a.attname, a.attnum, "
                  "case ty.typname when 'bpchar' then 'char' else ty.typname end, "
                  "case when ty.typname in ('varchar','bpchar','bit','varbit') and a.atttypmod > 4 then a.atttypmod - "
                  "4 end, "
                  "case when ty.typname = 'numeric' and a.atttypmod > 4 then ((a.atttypmod - 4) >> 16) & 65535 end, "
                  "case when ty.typname = 'numeric' and a.atttypmod > 4 then (a.atttypmod - 4) & 65535 end, "
                  "case when a.attnotnull then 0 else 1 end, pg_get_expr(d.adbin, d.adrelid) "
                  "from pg_attribute a join pg_class t on t.oid = a.attrelid "
                  "join pg_namespace n on n.oid = t.relnamespace join pg_type ty on ty.oid = a.atttypid "
                  "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
                  "where a.attnum > 0 and not a.attisdropped and t.relkind in ('r','p','f','v','m')%1 "
                  "order by n.nspname, t.relname, a.attnum")
                  .arg(where);
    } else if (k == u"indexes") {
        // "where true" gives the appended fragments a condition to follow.
        sql = QStringLiteral("select current_database(), n.nspname, t.relname, i.relname, ix.indisunique "
                             "from pg_index ix join pg_class i on i.oid = ix.indexrelid "
                             "join pg_class t on t.oid = ix.indrelid join pg_namespace n on n.oid = t.relnamespace "
                             "where true%1 order by n.nspname, t.relname, i.relname")
                  .arg(where);
    } else if (k == u"indexcolumns" || k == u"specialcolumns") {
        const bool keys = k == u"specialcolumns";
        // unnest of indkey, cast to an array, with ordinality gives each key column with its
        // 1-based place ord; indoption is 0-based, hence ord - 1, and bit 1 set means descending.
        // For specialcolumns the index name and sort order are left out to fit its five columns,
        // and only the primary-key index is read.
        sql = QStringLiteral("select current_database(), n.nspname, t.relname, %1a.attname, k.ord%2 "
                             "from pg_index ix join pg_class i on i.oid = ix.indexrelid "
                             "join pg_class t on t.oid = ix.indrelid join pg_namespace n on n.oid = t.relnamespace "
                             "cross join lateral unnest(ix.indkey::int2[]) with ordinality as k(attnum, ord) "
                             "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum "
                             "where %3%4 order by n.nspname, t.relname, i.relname, k.ord")
                  .arg(keys ? QString() : QStringLiteral("i.relname, "),
                       keys ? QString()
                            : QStringLiteral(", case when ix.indoption[k.ord - 1] & 1 = 1 then 'DESC' else 'ASC' end"),
                       keys ? QStringLiteral("ix.indisprimary") : QStringLiteral("true"), where);
    }
    // Every kind columnsOf accepts has a branch above, so sql is never empty here when called from
    // Open.
    readRows(c, sql, binds, out);
}

// ---- MySQL / MariaDB --------------------------------------------------------------

void mysqlRead(TUniConnection *c, const QString &kind, const TSpecificOptions &r, TUniMetaData &out)
{
    const QString k = kind.toLower();
    // A restriction given as TABLE_CATALOG stands in for the schema when TABLE_SCHEMA is empty;
    // with neither, the query stays in the connection's current database.
    QString schema = restrictionName(r, QStringLiteral("TABLE_SCHEMA"));
    if (schema.isEmpty())
        schema = restrictionName(r, QStringLiteral("TABLE_CATALOG"));
    const QString table = restrictionName(r, QStringLiteral("TABLE_NAME"));
    QList<QPair<QString, QString>> binds;
    QString where;
    if (!schema.isEmpty()) {
        where += QStringLiteral(" and table_schema = :s");
        binds << qMakePair(QStringLiteral("s"), schema);
    } else {
        where += QStringLiteral(" and table_schema = database()");
    }
    if (!table.isEmpty()) {
        where += QStringLiteral(" and table_name = :t");
        binds << qMakePair(QStringLiteral("t"), table);
    }
    QString sql;
    if (k == u"tables") {
        const TableKind tk = tableKind(r.Values(QStringLiteral("TABLE_TYPE")));
        // SYSTEM VERSIONED tables are counted as tables too; without a type restriction no
        // table_type condition is added.
        if (tk == TableKind::Table)
            where += QStringLiteral(" and table_type in ('BASE TABLE', 'SYSTEM VERSIONED')");
        else if (tk == TableKind::View)
            where += QStringLiteral(" and table_type = 'VIEW'");
        sql = QStringLiteral("select table_catalog, table_schema, table_name, "
                             "case table_type when 'VIEW' then 'VIEW' else 'TABLE' end "
                             "from information_schema.tables where 1=1%1 order by table_schema, table_name")
                  .arg(where);
    } else if (k == u"columns") {
        sql =
            QStringLiteral("select table_catalog, table_schema, table_name, column_name, ordinal_position, data_type, "
                           "character_maximum_length, numeric_precision, numeric_scale, "
                           "case is_nullable when 'YES' then 1 else 0 end, column_default "
                           "from information_schema.columns where 1=1%1 "
                           "order by table_schema, table_name, ordinal_position")
                .arg(where);
    } else if (k == u"indexes") {
        // statistics holds one row per index column, so rows are grouped by index; the index is
        // unique only when none of its rows has non_unique set.
        sql = QStringLiteral("select table_catalog, table_schema, table_name, index_name, max(non_unique) = 0 "
                             "from information_schema.statistics where 1=1%1 "
                             "group by table_catalog, table_schema, table_name, index_name "
                             "order by table_schema, table_name, index_name")
                  .arg(where);
    } else if (k == u"indexcolumns") {
        // A collation of 'D' means descending; anything else, including null, is reported as ASC.
        sql = QStringLiteral("select table_catalog, table_schema, table_name, index_name, column_name, seq_in_index, "
                             "case collation when 'D' then 'DESC' else 'ASC' end "
                             "from information_schema.statistics where 1=1%1 "
                             "order by table_schema, table_name, index_name, seq_in_index")
                  .arg(where);
    } else if (k == u"specialcolumns") {
        // PRIMARY is the name under which the primary key appears among the indexes.
        sql = QStringLiteral("select table_catalog, table_schema, table_name, column_name, seq_in_index "
                             "from information_schema.statistics where index_name = 'PRIMARY'%1 "
                             "order by table_schema, table_name, seq_in_index")
                  .arg(where);
    }
    // One readRows call serves all kinds, with the bound schema and table values gathered above.
    readRows(c, sql, binds, out);
}

// ---- ODBC catalog functions (ODBC, SQL Server, Access) ----------------------------------

class OdbcStatement {
public:
    // Owns one statement handle for a single catalog call; the destructor frees it, so an
    // exception thrown mid-read still releases it.
    explicit OdbcStatement(SQLHDBC hdbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &m_stmt)))
            throw EDatabaseError(QStringLiteral("Can not read the catalog: no ODBC statement handle"));
    }
    ~OdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;
    SQLHSTMT handle() const { return m_stmt; }

    // SQL_NO_DATA is not an error here: catalog calls and fetches use it for an empty result.
    void check(SQLRETURN rc) const
    {
        if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
            return;
        // The buffers start zeroed so the message read below ends at a NUL; 1023 of the 1024
        // characters are offered to leave room for it.
        SQLWCHAR state[8] = {0};
        SQLWCHAR text[1024] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        QString message;
        if (SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, m_stmt, 1, state, &native, text, 1023, &length)))
            message = QString::fromUtf16(reinterpret_cast<const char16_t *>(text)).trimmed();
        // Only the first diagnostic record is used; without one, a generic message is raised.
        throw EDatabaseError(message.isEmpty() ? QStringLiteral("ODBC catalog function failed") : message);
    }
    // Returns false at the end of the result set and raises on any error.
    bool fetch() const
    {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            return false;
        check(rc);
        return true;
    }
    // Reads column (1-based, as ODBC counts) as wide text in pieces of up to 511 characters; null
    // data returns a null QVariant, not an empty string.
    QVariant text(int column) const
    {
        QString out;
        SQLWCHAR buffer[512];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(m_stmt, SQLUSMALLINT(column), SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            check(rc);
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            // While more data remains the driver fills the buffer and reports the remaining size
            // or SQL_NO_TOTAL, so a full buffer less its terminator is taken; the last piece takes
            // indicator bytes. Example: 700 characters read as 511, then indicator 378 bytes,
            // giving 189 more.
            const qsizetype chars = (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof(buffer)))
                ? qsizetype(sizeof(buffer) / sizeof(SQLWCHAR) - 1)
                : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
            out += QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), chars);
            // SQL_SUCCESS_WITH_INFO signals more data to fetch; plain success ends the loop.
            if (rc != SQL_SUCCESS_WITH_INFO)
                break;
        }
        return out;
    }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

// Keeps the text alive and gives the ODBC argument (NULL for "any").
struct OdbcArg {
    explicit OdbcArg(const QString &value) : text(value) {}
    // A null QString passes a null pointer and length 0, which the catalog functions take as no
    // restriction; the text member keeps the buffer alive through the call.
    SQLWCHAR *ptr() { return text.isNull() ? nullptr : reinterpret_cast<SQLWCHAR *>(text.data()); }
    SQLSMALLINT len() const { return text.isNull() ? 0 : SQLSMALLINT(text.size()); }
    QString text;
};

// Catalog arguments are search patterns in which _ and % match anything, so each is preceded by
// the driver's escape string, backslash if the driver does not say. Example: my_tab becomes
// my\_tab. An empty name returns a null string, meaning any.
QString odbcPattern(SQLHDBC hdbc, const QString &name)
{
    if (name.isEmpty())
        return QString();
    SQLWCHAR esc[8] = {0};
    SQLSMALLINT length = 0;
    QString escape = QStringLiteral("\\");
    if (SQL_SUCCEEDED(SQLGetInfoW(hdbc, SQL_SEARCH_PATTERN_ESCAPE, esc, sizeof(esc), &length)))
        escape = QString::fromUtf16(reinterpret_cast<const char16_t *>(esc));
    // An empty escape from the driver leaves the name unescaped.
    if (escape.isEmpty())
        return name;
    QString out;
    for (const QChar ch : name) {
        if (ch == u'_' || ch == u'%' || QString(ch) == escape)
            out += escape;
        out += ch;
    }
    return out;
}

void odbcRead(TUniConnection *c, const QString &kind, const TSpecificOptions &r, TUniMetaData &out)
{
    c->keepPendingResults();
    SQLHDBC hdbc = static_cast<SQLHDBC>(c->OdbcHandle());
    if (!hdbc)
        throw EDatabaseError(QStringLiteral("Can not read the catalog: the connection is not open"));
    const QString k = kind.toLower();
    const QString schema = restrictionName(r, QStringLiteral("TABLE_SCHEMA"));
    const QString table = restrictionName(r, QStringLiteral("TABLE_NAME"));
    // Rows are kept only when schema and table equal the restriction exactly, since a pattern may
    // still match more names; an empty restriction keeps every row.
    auto sameName = [](const QVariant &v, const QString &want) { return want.isEmpty() || v.toString() == want; };
    // Only SQL Server gets the (max) length rule below.
    const bool sqlServer = c->ProviderKind() == TProviderKind::SQLServer;

    if (k == u"tables") {
        OdbcStatement st(hdbc);
        OdbcArg s(schema.isEmpty() ? QString() : odbcPattern(hdbc, schema));
        OdbcArg t(table.isEmpty() ? QString() : odbcPattern(hdbc, table));
        const TableKind tk = tableKind(r.Values(QStringLiteral("TABLE_TYPE")));
        OdbcArg type(tk == TableKind::Table      ? QStringLiteral("TABLE")
                         : tk == TableKind::View ? QStringLiteral("VIEW")
                                                 : QStringLiteral("TABLE,VIEW"));
        // A null catalog pointer means any catalog; SQLTables returns catalog, schema, name and
        // type in columns 1 to 4.
        st.check(SQLTablesW(st.handle(), nullptr, 0, s.ptr(), s.len(), t.ptr(), t.len(), type.ptr(), type.len()));
        while (st.fetch()) {
            const QVariant sch = st.text(2), name = st.text(3), ty = st.text(4);
            if (!sameName(sch, schema) || !sameName(name, table))
                continue;
            out.addRow({st.text(1), sch, name,
                        ty.toString().toUpper() == u"VIEW" ? QStringLiteral("VIEW") : QStringLiteral("TABLE")});
        }
        return;
    }
    if (k == u"columns") {
        OdbcStatement st(hdbc);
        OdbcArg s(schema.isEmpty() ? QString() : odbcPattern(hdbc, schema));
        OdbcArg t(table.isEmpty() ? QString() : odbcPattern(hdbc, table));
        // SQLColumns result columns used: 5 SQL type, 6 type name, 7 column size, 9 decimal
        // digits, 11 nullable, 13 default, 17 ordinal position.
        st.check(SQLColumnsW(st.handle(), nullptr, 0, s.ptr(), s.len(), t.ptr(), t.len(), nullptr, 0));
        while (st.fetch()) {
            const QVariant cat = st.text(1), sch = st.text(2), name = st.text(3), column = st.text(4);
            const int sqlType = st.text(5).toInt();
            const QString typeName = st.text(6).toString();
            const QVariant size = st.text(7);
            const QVariant digits = st.text(9);
            const QVariant nullable = st.text(11);
            const QVariant def = st.text(13);
            const QVariant position = st.text(17);
            if (!sameName(sch, schema) || !sameName(name, table))
                continue;
            QVariant length, precision, scale;
            // For DECIMAL and NUMERIC the column size is the precision and the decimal digits are
            // the scale; for other types the size is the length.
            const bool numeric = sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC;
            if (numeric) {
                precision = size;
                scale = digits;
            } else {
                length = size;
                // (max) types: no length or a huge one
                const qlonglong n = size.toLongLong();
                const QString lower = typeName.toLower();
                // A SQL Server varchar, nvarchar or varbinary reporting size 0 or less, or
                // 1073741823 or more, is reported with length -1.
                if (sqlServer && (n <= 0 || n >= 1073741823)
                    && (lower == u"varchar" || lower == u"nvarchar" || lower == u"varbinary"))
                    length = QStringLiteral("-1");
            }
            out.addRow({cat, sch, name, column, position, typeName, length, precision, scale,
                        nullable.toInt() == SQL_NO_NULLS ? QStringLiteral("0") : QStringLiteral("1"), def});
        }
        return;
    }
    // SQLStatistics needs a table, so reading indexes of every table is refused; its schema and
    // table are passed as plain names, not escaped patterns.
    if (k == u"indexes" || k == u"indexcolumns") {
        if (table.isEmpty())
            throw EDatabaseError(QStringLiteral("Can not read indexes: no table name given"));
        OdbcStatement st(hdbc);
        OdbcArg s(schema.isEmpty() ? QString() : schema);
        OdbcArg t(table);
        // Result columns used: 4 non-unique, 6 index name, 7 type, 8 position, 9 column name, 10 A
        // or D order.
        st.check(SQLStatisticsW(st.handle(), nullptr, 0, s.ptr(), s.len(), t.ptr(), t.len(), SQL_INDEX_ALL, SQL_QUICK));
        QStringList seen;
        while (st.fetch()) {
            const QVariant cat = st.text(1), sch = st.text(2), name = st.text(3);
            const QVariant nonUnique = st.text(4);
            const QVariant index = st.text(6);
            const int type = st.text(7).toInt();
            const QVariant position = st.text(8), column = st.text(9), order = st.text(10);
            // SQL_TABLE_STAT rows describe the table itself, not an index, and are skipped along
            // with rows lacking an index name.
            if (type == SQL_TABLE_STAT || index.isNull())
                continue;
            if (k == u"indexes") {
                // The result has one row per index column, so for the indexes kind only the first
                // row of each index name is kept.
                if (seen.contains(index.toString()))
                    continue;
                seen << index.toString();
                out.addRow({cat, sch, name, index, nonUnique.toInt() == 0});
            } else {
                out.addRow({cat, sch, name, index, column, position,
                            order.toString() == u"D" ? QStringLiteral("DESC") : QStringLiteral("ASC")});
            }
        }
        return;
    }
    if (k == u"specialcolumns") {
        // SQLPrimaryKeys also needs a table; its columns 4 and 5 are the column name and its
        // 1-based place in the key.
        if (table.isEmpty())
            throw EDatabaseError(QStringLiteral("Can not read key columns: no table name given"));
        OdbcStatement st(hdbc);
        OdbcArg s(schema.isEmpty() ? QString() : schema);
        OdbcArg t(table);
        st.check(SQLPrimaryKeysW(st.handle(), nullptr, 0, s.ptr(), s.len(), t.ptr(), t.len()));
        while (st.fetch()) {
            const QVariant cat = st.text(1), sch = st.text(2), name = st.text(3), column = st.text(4), seq = st.text(5);
            out.addRow({cat, sch, name, column, seq});
        }
        return;
    }
}

} // namespace

TUniMetaData::TUniMetaData(TUniConnection *connection) : m_connection(connection) {}

TUniMetaData::~TUniMetaData() = default;

// Replaces any earlier fields; every column is created as a string field.
void TUniMetaData::addColumns(const QStringList &names)
{
    m_fields.clear();
    for (const QString &name : names)
        m_fields.add(name, ftString);
}

// The row is not checked against the field count; showRow fills missing values with null and
// ignores extra ones.
void TUniMetaData::addRow(const QVariantList &values)
{
    m_rows << values;
}

// At or past the last row every field reads null, which is what callers see after Next runs off
// the end or when there are no rows.
void TUniMetaData::showRow()
{
    if (m_row >= m_rows.size()) {
        for (int i = 0; i < m_fields.Count(); ++i)
            m_fields[i].setValue(QVariant());
        return;
    }
    const QVariantList &row = m_rows.at(m_row);
    for (int i = 0; i < m_fields.Count(); ++i)
        m_fields[i].setValue(i < row.size() ? row.at(i) : QVariant());
}

void TUniMetaData::Open()
{
    // Without a connection no query runs and the rows added directly are shown, as sqliteTables
    // relies on.
    if (m_connection) {
        const QStringList columns = columnsOf(m_kind);
        if (columns.isEmpty())
            throw EDatabaseError(QStringLiteral("Unknown metadata kind \"%1\"").arg(m_kind));
        if (!m_connection->Connected())
            m_connection->Connect();
        // Earlier rows are dropped first so reopening does not append a second copy.
        m_rows.clear();
        addColumns(columns);
        switch (m_connection->ProviderKind()) {
        case TProviderKind::SQLite:
        case TProviderKind::DBF: sqliteRead(m_connection, m_kind, m_restrictions, *this); break;
        case TProviderKind::PostgreSQL: postgresRead(m_connection, m_kind, m_restrictions, *this); break;
        case TProviderKind::MySQL: mysqlRead(m_connection, m_kind, m_restrictions, *this); break;
        case TProviderKind::ODBC:
        case TProviderKind::SQLServer:
        case TProviderKind::Access: odbcRead(m_connection, m_kind, m_restrictions, *this); break;
        // Any other provider is refused, naming both the kind and the provider.
        default:
            throw EDatabaseError(QStringLiteral("Metadata kind \"%1\" is not available for provider \"%2\"")
                                     .arg(m_kind, m_connection->ProviderName()));
        }
    }
    // Always rewinds to the first row and shows it, or nulls when there are none.
    m_row = 0;
    m_active = true;
    showRow();
}

void TUniMetaData::Close()
{
    // Clearing the rows means a buffer without a connection shows nothing if reopened after Close.
    m_active = false;
    m_rows.clear();
    m_row = 0;
}

void TUniMetaData::Next()
{
    // The position stops one past the last row, so calling Next again keeps every field null.
    if (m_row < m_rows.size())
        ++m_row;
    showRow();
}
