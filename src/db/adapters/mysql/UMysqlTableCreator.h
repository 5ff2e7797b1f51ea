#pragma once
// Table creator of the Mysql adapter: its column types, large-object types,
// DEFAULT and identity clauses and name rules.
#include "db/UTableCreator.h"

class TMysqlTableCreator : public TTableCreator {
public:
    void CreateDBHelper() override;
    QString GetDefaultClause() const override;
    QString GetAutoIncrementClause() const override;
    void FillFieldTypes() override;
    void FillLobTypes() override;
    QString GetTableSuffix() const override;
    int GetMaxTableNameLength() const override;
    int GetMaxFieldNameLength() const override;
    QString ConvertNameCase(const QString &name) const override;
    bool SupportsAutoIncrement() const override;
    QString QuotedDefault() const override;

    // The column types offered and the large-object types, in order; the ODBC
    // adapter offers the same.
    static const QStringList &FieldTypeList();
    static const QStringList &LobTypeList();
};
