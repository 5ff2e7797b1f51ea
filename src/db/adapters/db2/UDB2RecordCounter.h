#pragma once
// Reads the DB2 server's version, for the dialect's question whether the
// server can count the rows of a query (version 6 cannot).
#include "platform/TObject.h"

#include <QString>
#include <memory>

class TUniConnection;
class TUniQuery;

class TDB2RecordCounter : public TObject {
public:
    TDB2RecordCounter();
    ~TDB2RecordCounter() override;

    std::unique_ptr<TUniQuery> Query;
    QString VersionNumber;

    void SetConnection(TUniConnection *connection);
    // VERSIONNUMBER of sysibm.sysversions; any failure leaves it empty.
    void ReadVersion();
    // The version text starts with "6" (read first when still empty).
    bool IsVersion6();
};
