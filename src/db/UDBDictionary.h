#pragma once
// Metadata of the connected database: schemas, tables, views, columns with
// their type texts, indexes and keys; name quoting through the database
// type's dialect. Every question goes to the database; nothing is cached.
#include "db/UTableInfo.h"
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDBHelper;
class TUniConnection;
class TUniMetaData;
class TUniQuery;

class TDBDictionary : public TObject {
public:
    TDBDictionary();
    ~TDBDictionary() override;
    TDBDictionary(const TDBDictionary &) = delete;
    TDBDictionary &operator=(const TDBDictionary &) = delete;

    // The object tree's current choice for this database type.
    QString CurrentSchema;
    QString CurrentTable;

    // Stores the connection and creates the dialect of its provider.
    void SetConnection(TUniConnection *connection);
    TUniConnection *Connection() const { return m_connection; }
    TDBHelper *DBHelper() const { return m_helper.get(); }

    QString GetProviderName() const;
    // False for "access", "sqlite" and "dbf" (lower-cased provider name).
    bool SupportsSchemas() const;
    QString GetDatabaseName() const;
    QString QuoteName(const QString &name) const;
    QString GetQualifiedName(const QString &schema, const QString &table) const;
    QString GetSelectAllSQL(const QString &schema, const QString &table) const;
    // Of names exactly as the catalog lists them (the object tree's).
    QString GetExactQualifiedName(const QString &schema, const QString &table) const;
    QString GetExactSelectAllSQL(const QString &schema, const QString &table) const;
    // Fills the column lists of info from the generic metadata.
    void GetColumns(const QString &schema, const QString &table, TTableInfo &info);
    // Rows the SQL returns, or -1 when they cannot be counted (unknown total).
    int GetRecordCount(const QString &sql);

    virtual void GetIndexes(const QString &schema, const QString &table, TTableInfo &info);
    virtual void GetConstraints(const QString &schema, const QString &table, TTableInfo &info);
    virtual QString GetMetaDataName(const QString &name);
    virtual QString GetConnectionDescription();
    virtual QStringList GetSchemas();
    virtual QString GetDefaultSchema();
    virtual QStringList GetTables(const QString &schema);
    virtual QStringList GetViews(const QString &schema);
    // column=type text lines.
    virtual QStringList GetDBFieldTypes(const QString &schema, const QString &table);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table);
    // Columns that alone make up a unique index.
    virtual QStringList GetUniqueIndexFields(const QString &schema, const QString &table);

protected:
    // Opens a metadata kind with name=value restrictions and calls row for
    // each row in order; the metadata object is freed in every case.
    virtual void ReadMetaData(const QString &kind, const QStringList &restrictions,
                              const std::function<void(TUniMetaData &)> &row);

private:
    TUniConnection *m_connection = nullptr;
    std::unique_ptr<TDBHelper> m_helper;
};

// The generic metadata answers of the data-access layer; base of the nine
// adapter dictionaries.
class TUniDBDictionary : public TDBDictionary {
public:
    // A new query on the dictionary's connection; the caller owns it.
    TUniQuery *CreateQuery();
    // Table names of the metadata kind "Tables" for the schema and table type.
    QStringList GetTableNames(const QString &schema, const QString &tableType);

    QString GetConnectionDescription() override;
    QStringList GetTables(const QString &schema) override;
    QStringList GetViews(const QString &schema) override;
};

// The Boolean reading of a metadata text ("True", "1", "-1"...); false when it is none.
bool MetaDataTextToBool(const QString &text);
