#pragma once
// Catalog statements of the adapter dictionaries. Each statement runs once
// with its names bound as parameters and is read whole, so the reading code
// works on plain rows. Tests swap the runner to pin the statements and their
// parameters without a server.
#include "db/UTableInfo.h"
#include "platform/UStrings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TUniConnection;

using TCatalogParams = QList<QPair<QString, QString>>;

class TCatalogRows {
public:
    QStringList Columns;
    QList<QVariantList> Rows;

    int Count() const { return int(Rows.size()); }
    bool IsEmpty() const { return Rows.isEmpty(); }
    // The value of a column by name (any case). A name the result does not
    // have raises EDatabaseError "Field '<name>' not found".
    QVariant Value(int row, const QString &column) const;
    // A null value reads as "".
    QString Text(int row, const QString &column) const;
    // The first column's text.
    QString First(int row) const;
    // A null value or a text that is not a whole number reads as 0.
    int Integer(int row, const QString &column) const;
    // True for Boolean true, non-zero numbers and "true"/"t"/"yes"/"y".
    bool Boolean(int row, const QString &column) const;
    // Text() of every row of a column, in row order.
    QStringList Texts(const QString &column) const;

private:
    int columnIndex(const QString &column) const;
};

// A statement with its parameters, or (metaDataKind set) a read of the
// data-access layer's metadata with params as its restrictions.
struct TCatalogCall {
    QString sql;
    TCatalogParams params;
    QString metaDataKind;
};

class TCatalogQuery {
public:
    using Runner = std::function<TCatalogRows(TUniConnection *, const TCatalogCall &)>;

    // Runs the statement on a new query of the connection with the given
    // parameter values, reads every row and frees the query. Errors of the
    // data-access layer pass to the caller.
    static TCatalogRows Run(TUniConnection *connection, const QString &sql, const TCatalogParams &params = {});

    // Reads a metadata kind ("IndexColumns", "SpecialColumns", ...) whole.
    static TCatalogRows RunMetaData(TUniConnection *connection, const QString &kind,
                                    const TCatalogParams &restrictions);

    // Replaces the runner (nullptr: the real one); returns the previous one.
    static Runner SetRunner(Runner runner);
    static TCatalogRows RunOnConnection(TUniConnection *connection, const TCatalogCall &call);
};

// The dictionaries' info lines on the "Global" logger.
void CatalogLog(const QString &text);
void SetCatalogLogSink(std::function<void(const QString &)> sink);

// Builds "T(P,S)" and "T(L)" type texts.
QString TypeWithPrecision(const QString &type, const QString &precision, const QString &scale);
QString TypeWithLength(const QString &type, const QString &length);

// Appends a column to an index entry of a name=value list ("idx=a,b").
void AppendIndexColumn(QStringList &indexColumns, const QString &index, const QString &column);

// The ":schema" and ":table" parameters of a table's catalog statements.
TCatalogParams SchemaTableParams(const QString &schema, const QString &table);

// One index-column row: a key column goes to PrimaryKeys, any other index
// gets the column appended and its kind.
void AddIndexRow(TTableInfo &info, const QString &index, const QString &column, bool primaryKey, bool unique);

// Rows of INFORMATION_SCHEMA.COLUMNS in column order. The server's own rule
// makes the type text from DATA_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE and
// CHARACTER_MAXIMUM_LENGTH; it gets the row too for any further column (a
// rule that needs none can be a std::bind of the first four).
using TColumnTypeRule = std::function<QString(const QString &dataType, const QString &precision, const QString &scale,
                                              const QString &length, int row)>;
// Names, type texts, not-nulls (IS_NULLABLE "NO") and defaults (COLUMN_DEFAULT).
void ReadInformationSchemaColumns(TTableInfo &info, const TCatalogRows &columns, const TColumnTypeRule &typeText);
// The columns an index statement gives each index column's row in.
struct TIndexRowNames {
    QString index, column, primaryKey, unique;
};
// A table's columns (columnsSql: INFORMATION_SCHEMA.COLUMNS rows) and its
// indexes (indexesSql: one row per index column), both run with SchemaTableParams.
TTableInfo CatalogTableInfo(TUniConnection *connection, const QString &schema, const QString &table,
                            const QString &columnsSql, const QString &indexesSql, const TIndexRowNames &names,
                            const TColumnTypeRule &typeText);
// column=type text of each row.
QStringList InformationSchemaFieldTypes(const TCatalogRows &columns, const TColumnTypeRule &typeText);
