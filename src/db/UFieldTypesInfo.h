#pragma once
// The columns of a table or query split into LOB columns and the others, for
// the column choices of the import, export and merge forms.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TDBDictionary;
class TDBObjectFactory;
class TUniConnection;
class TUniQuery;

class TFieldTypesInfo : public TObject {
public:
    // Every column in result order; each is also in exactly one of the other two.
    QStringList AllFields;
    QStringList LobFields;
    QStringList OtherFields;

    void Clear();
};

class TQueryFieldTypesInfo : public TFieldTypesInfo {
public:
    TQueryFieldTypesInfo();
    ~TQueryFieldTypesInfo() override;

    void SetConnection(TUniConnection *connection);
    TUniQuery *Query() const { return m_query.get(); }
    // Opens the SQL and sorts its columns: BLOB, memo and wide-memo kinds
    // are LOB columns.
    void LoadFromSQL(const QString &sql);

private:
    std::unique_ptr<TUniQuery> m_query;
};

class TTableFieldTypesInfo : public TFieldTypesInfo {
public:
    void SetDBObjectFactory(TDBObjectFactory *factory) { m_factory = factory; }
    TDBObjectFactory *DBObjectFactory() const { return m_factory; }
    // The columns of the table through the factory's connection and dictionary.
    virtual void LoadFromTable(const QString &schema, const QString &table);
    // The same with the connection and dictionary given.
    void LoadFromTable(TUniConnection *connection, TDBDictionary *dictionary, const QString &schema,
                       const QString &table);

private:
    TDBObjectFactory *m_factory = nullptr;
};
