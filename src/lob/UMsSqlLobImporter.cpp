/*
 * Lets SQL Server accept explicit values in an identity name column. Before converting, it reads
 * the table's identity columns and turns IDENTITY_INSERT on. Cleanup turns it off only if turning
 * it on succeeded.
 */
#include "lob/UMsSqlLobImporter.h"

#include "lob/ULobImportSession.h"
#include "platform/dac/UniQuery.h"

QString TMsSqlLobImporter::IdentityColumnsSQL()
{
    // COLUMNPROPERTY needs an object id, which is built from each row's quoted schema and table.
    // nullif turns an empty schema into null, so coalesce falls back to schema_name().
    return QStringLiteral(
        "select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS "
        "where TABLE_SCHEMA = coalesce(nullif(:schema, ''), schema_name()) and TABLE_NAME = :tablename "
        "and COLUMNPROPERTY(object_id(quotename(TABLE_SCHEMA) + '.' + quotename(TABLE_NAME)), COLUMN_NAME, "
        "'IsIdentity') = 1");
}

QStringList TMsSqlLobImporter::ReadIdentityColumns()
{
    TUniQuery q(Connection());
    q.SetSQL(IdentityColumnsSQL());
    q.ParamByName(QStringLiteral("schema")).SetAsString(ImportSession()->Schema);
    q.ParamByName(QStringLiteral("tablename")).SetAsString(ImportSession()->Table);
    q.Open();
    QStringList columns;
    for (; !q.Eof(); q.Next())
        columns << q.Fields()[0].AsString();
    q.Close();
    return columns;
}

void TMsSqlLobImporter::ExecIdentityInsert(const QString &sql)
{
    // Its own statement, so the run's prepared statement stays as it is.
    Connection()->ExecSQL(sql);
}

void TMsSqlLobImporter::CheckIdentityKey()
{
    m_isIdentityKey = false;
    const QStringList columns = ReadIdentityColumns();
    for (const QString &column : columns) {
        // Names are compared case-insensitively, so a task field "id" matches the column "ID".
        if (column.compare(ImportSession()->NameField, Qt::CaseInsensitive) == 0)
            m_isIdentityKey = true;
    }
}

void TMsSqlLobImporter::SetIdentityInsert(const QString &value)
{
    if (!m_isIdentityKey)
        return;
    try {
        ExecIdentityInsert(QStringLiteral("SET IDENTITY_INSERT ") + QualifiedTableName() + u' ' + value);
        // A successful ON sets the flag and a successful OFF clears it. A statement that throws is
        // swallowed and leaves the flag unchanged.
        m_identityInsertOn = value.compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0;
    } catch (const std::exception &) {
    }
}

void TMsSqlLobImporter::BeforeConvert()
{
    // This runs first, because SetIdentityInsert does nothing until the identity name column has
    // been found.
    CheckIdentityKey();
    SetIdentityInsert(QStringLiteral("ON"));
    TLobImporter::BeforeConvert();
}

void TMsSqlLobImporter::Cleanup()
{
    // Here, not after the loop: also a run that failed must not leave it on.
    if (m_identityInsertOn)
        SetIdentityInsert(QStringLiteral("OFF"));
    TLobImporter::Cleanup();
}
