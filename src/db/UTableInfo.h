#pragma once
// One table's full description: columns with their types, not-null flags,
// key and identity flags and defaults, and its indexes. The lists hold
// name=value lines (see platform/UStrings.h): names compare without case and
// an empty value removes the line.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>

class TTableInfo : public TObject {
public:
    TTableInfo() = default;
    TTableInfo(const QString &schema, const QString &tableName) : Schema(schema), TableName(tableName) {}

    QString Schema;
    QString TableName;
    QStringList FieldNames;     // column names in column order (plain list)
    QStringList FieldTypes;     // column=type text
    QStringList NotNulls;       // column="-1" (no nulls) or "0"
    QStringList PrimaryKeys;    // column=Boolean text
    QStringList AutoIncrements; // column=Boolean text
    QStringList DefaultValues;  // column=default text
    QStringList IndexColumns;   // index=columns joined by ","
    QStringList IndexKinds;     // index="UNIQUE" or "NON_UNIQUE"
};
