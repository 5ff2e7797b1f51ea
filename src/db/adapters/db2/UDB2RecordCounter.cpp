/*
 * Reads the server's version text once through an owned query and answers version questions from
 * that cached text. SetConnection has to come first, since ReadVersion runs its query on whatever
 * connection the query holds.
 */
#include "db/adapters/db2/UDB2RecordCounter.h"

#include "platform/dac/UniQuery.h"

TDB2RecordCounter::TDB2RecordCounter() : Query(std::make_unique<TUniQuery>()) {}

TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TUniConnection *connection)
{
    Query->SetConnection(connection);
}

void TDB2RecordCounter::ReadVersion()
{
    VersionNumber.clear();
    try {
        Query->SetSQL(QStringLiteral("select VERSIONNUMBER from sysibm.sysversions"));
        Query->Open();
        if (!Query->Eof() && Query->FieldCount() > 0)
            VersionNumber = Query->Fields()[0].AsString();
    } catch (...) {
        // An unreadable version counts as not version 6.
    }
    // Close sits in its own try, so it is attempted even after a failed Open, and its own failure
    // is ignored.
    try {
        Query->Close();
    } catch (...) {
    }
}

bool TDB2RecordCounter::IsVersion6()
{
    if (VersionNumber.isEmpty())
        ReadVersion();
    // A text such as "6.1" gives true, while "16.0" or an empty text gives false. An empty result
    // also makes the next call query the server again.
    return VersionNumber.startsWith(QLatin1Char('6'));
}
