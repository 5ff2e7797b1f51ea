#pragma once
// The SQL Server importer: while the run lasts it lets explicit values be
// inserted into an identity name column (SET IDENTITY_INSERT ... ON), and
// switches that off again however the run ends.
#include "lob/ULobImporter.h"

#include <QStringList>

class TMsSqlLobImporter : public TLobImporter {
public:
    using TLobImporter::TLobImporter;

    bool IsIdentityKey() const { return m_isIdentityKey; }
    // The identity columns of the task's table; schema and table are bound,
    // an empty schema means the user's default schema.
    static QString IdentityColumnsSQL();

protected:
    void BeforeConvert() override;
    void Cleanup() override;

    void CheckIdentityKey();
    // Only for an identity name column; failures are ignored.
    void SetIdentityInsert(const QString &value);

    // The database work, separate so the run's order can be checked without a server.
    virtual QStringList ReadIdentityColumns();
    virtual void ExecIdentityInsert(const QString &sql);

private:
    bool m_isIdentityKey = false;
    bool m_identityInsertOn = false;
};
