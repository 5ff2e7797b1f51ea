#pragma once
// Table creator of the Access adapter: its column types, large-object types,
// DEFAULT and identity clauses and name rules.
#include "db/UTableCreator.h"

class TAccessTableCreator : public TTableCreator {
public:
    void CreateDBHelper() override;
    QString GetDefaultClause() const override;
    QString GetAutoIncrementClause() const override;
    void FillFieldTypes() override;
    void FillLobTypes() override;
    QString MapFieldType(const QString &listedType) const override;
    int GetMaxFieldNameLength() const override;
    bool SupportsDefaultValue() const override;
};
