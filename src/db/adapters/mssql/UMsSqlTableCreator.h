#pragma once
// Table creator of the MsSql adapter: its column types, large-object types,
// DEFAULT and identity clauses and name rules.
#include "db/UTableCreator.h"

class TMsSqlTableCreator : public TTableCreator {
public:
    void CreateDBHelper() override;
    QString GetDefaultClause() const override;
    QString GetAutoIncrementClause() const override;
    void FillFieldTypes() override;
    void FillLobTypes() override;
    int GetMaxFieldNameLength() const override;
    bool SupportsAutoIncrement() const override;
};
