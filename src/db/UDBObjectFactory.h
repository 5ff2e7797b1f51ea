#pragma once
// Database object factories: for one database type the logon, connection,
// dictionary and SQL executor; the multi-type proxy answers for the current type.
// (The application object's part only; the factories themselves are filled in
// with the adapters.)
#include "platform/TObject.h"

#include <QString>

class TDBLogon;
class TUniConnection;

class TDBObjectFactory : public TObject {
public:
    TDBObjectFactory() = default;
    explicit TDBObjectFactory(const QString &dbType) : m_dbType(dbType) {}
    virtual QString GetDBType() { return m_dbType; }
    virtual TDBLogon *GetDBLogon() { return nullptr; }
    TUniConnection *GetConnection();

private:
    QString m_dbType;
};

class TMultipleProxyDBObjectFactory : public TDBObjectFactory {
public:
    QString GetDBType() override { return m_current; }
    void SetDBType(const QString &dbType) { m_current = dbType; }

private:
    QString m_current = QStringLiteral("Access");
};
