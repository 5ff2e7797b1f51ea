#pragma once
// SQL dialect of the ODBC adapter.
#include "db/UDBHelper.h"

class TODBCDBHelper : public TDBHelper {
public:
    QString QuoteIdentifier(const QString &name) const override;
    QString QuoteExactName(const QString &name) const override;
    void SetConnection(TUniConnection *connection) override { m_connection = connection; }
    // The identifier quote character of the driver behind the open
    // connection; '"' (the SQL standard's) when it cannot be learned.
    QChar IdentifierQuote() const;

private:
    TUniConnection *m_connection = nullptr;
};
