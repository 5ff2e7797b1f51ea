#pragma once
// The live database objects of one database type (logon with its connection,
// dictionary, SQL executor), and the proxy that holds one factory per type
// and answers for the current type. The class-level creators make any
// adapter class by its qualified name.
#include "db/UDBUtil.h"
#include "platform/TObject.h"
#include "platform/URttiUtil.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonOption;
class TTableCreator;
class TUniConnection;
class TUniSqlExecutor;

class TDBObjectFactory : public TObject {
public:
    explicit TDBObjectFactory(const QString &dbType);
    ~TDBObjectFactory() override;
    TDBObjectFactory(const TDBObjectFactory &) = delete;
    TDBObjectFactory &operator=(const TDBObjectFactory &) = delete;

    virtual QString GetDBType() const;
    virtual TDBDictionary *GetDBDictionary() const;
    virtual TDBLogon *GetDBLogon() const;
    virtual TUniSqlExecutor *GetSqlExecutor() const;
    // The connection of the logon: the current connection of this type.
    TUniConnection *GetConnection() const;

    // Class-level creators; the caller owns what they return.
    static TUniConnection *CreateConnection(const QString &dbType);
    static TDBLogon *CreateDBLogon(const QString &dbType);
    static TDBDictionary *CreateDBDictionary(TUniConnection *connection);
    static TUniSqlExecutor *CreateSqlExecutor(TUniConnection *connection);
    static TDBHelper *CreateDBHelper(const QString &providerName);
    static TDBLogonOption *CreateDBLogonOption(const QString &dbType);
    static TTableCreator *CreateTableCreator(const QString &dbType);
    // The logon form is a GUI class: the GUI side names its base class.
    template <class TForm>
    static TForm *CreateLogonForm(const QString &dbType)
    {
        return TRttiUtil::CreateComponentAs<TForm>(GetAdapterClassName(dbType, QStringLiteral("LogonForm")));
    }

protected:
    // For the proxy: the base's objects stay empty.
    TDBObjectFactory() = default;

private:
    QString m_dbType;
    std::unique_ptr<TDBDictionary> m_dictionary;
    std::unique_ptr<TDBLogon> m_logon;
    std::unique_ptr<TUniSqlExecutor> m_sqlExecutor;
};

class TMultipleProxyDBObjectFactory : public TDBObjectFactory {
public:
    TMultipleProxyDBObjectFactory();
    ~TMultipleProxyDBObjectFactory() override;

    // Stored as given, without a check; requests for a name that is not one
    // of the nine types raise until a valid name is set.
    void SetDBType(const QString &name) { m_currentType = name; }
    TDBObjectFactory *GetCurrentFactory() const;

    QString GetDBType() const override;
    TDBDictionary *GetDBDictionary() const override;
    TDBLogon *GetDBLogon() const override;
    TUniSqlExecutor *GetSqlExecutor() const override;

    const QStringList &DBTypeNames() const { return m_typeNames; }

private:
    void FillDBTypeNames();
    void CreateFactories();
    void FreeFactories();

    QString m_currentType;
    std::vector<std::pair<QString, std::unique_ptr<TDBObjectFactory>>> m_factories;
    QStringList m_typeNames;
};
