#pragma once
// Table creator of the ODBC adapter: its column types, large-object types,
// DEFAULT and identity clauses and name rules.
#include "db/UTableCreator.h"

class TODBCTableCreator : public TTableCreator {
public:
    void CreateDBHelper() override;
    QString GetDefaultClause() const override;
    QString GetAutoIncrementClause() const override;
    void FillFieldTypes() override;
    void FillLobTypes() override;
};
