#pragma once
// Table creator of the Oracle adapter: its column types, large-object types,
// DEFAULT and identity clauses and name rules.
#include "db/UTableCreator.h"

class TOracleTableCreator : public TTableCreator {
public:
    void CreateDBHelper() override;
    QString GetDefaultClause() const override;
    QString GetAutoIncrementClause() const override;
    void FillFieldTypes() override;
    void FillLobTypes() override;
    bool IsIndexNamePerTable() const override;
    int GetMaxTableNameLength() const override;
    int GetMaxFieldNameLength() const override;
    QString ConvertNameCase(const QString &name) const override;
};
