#pragma once
// One LOB object factory per database type, answering for the current type.
#include "lob/ULobObjectFactory.h"

#include <QString>

class TMultipleProxyLobObjectFactory : public TLobObjectFactory {
public:
    QString DBType = QStringLiteral("Access");
    void SetDBType(const QString &dbType) { DBType = dbType; }
};
