#pragma once
// One LOB object factory per database type; answers for the current type.
// The one place that names per-database LOB factory classes directly.
#include "lob/ULobObjectFactory.h"

#include <QStringList>
#include <memory>
#include <vector>

class TMultipleProxyLobObjectFactory : public TLobObjectFactory {
public:
    // The current database type name.
    QString DBType;

    TMultipleProxyLobObjectFactory();
    ~TMultipleProxyLobObjectFactory() override;

    // Makes the name the current type, unchecked.
    void SetDBType(const QString &name);
    const QStringList &TypeNames() const { return m_typeNames; }

    // The factory of the current type (name compared case-insensitively);
    // raises "List index out of bounds (-1)" for a name no entry has.
    TLobObjectFactory *GetCurrentFactory() const;

    QString GetLobImageIndex(TFieldType fieldType) override;
    TLobImporter *CreateImporter(TUniConnection *connection) override;

private:
    void Add(const QString &name, TLobObjectFactory *factory);

    QStringList m_typeNames;
    std::vector<std::unique_ptr<TLobObjectFactory>> m_factories;
};
