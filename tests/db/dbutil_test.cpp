/*
 * Checks the helpers that map database type names to provider keys, display names and adapter
 * class names, build a description from a connection's settings, classify field types as numeric
 * and reopen DBF connections. Each test feeds a table of inputs through one function and compares
 * exact strings, so spelling and letter case matter in every row.
 */
#include "db/UDBUtil.h"

#include <gtest/gtest.h>

TEST(DBUtil, ProviderKeysDisplayNamesAndClassNames)
{
    struct Case {
        const char *name, *key;
    };
    // Known spellings are mapped with case ignored, so "sql server" gives "MsSql". Other names
    // pass through as given, which is why "ORACLE" keeps its capitals.
    const Case keys[] = {
        {"Sql Server", "MsSql"}, {"SQL Server", "MsSql"}, {"sql server", "MsSql"}, {"PostgreSQL", "Postgres"},
        {"MySQL", "Mysql"},      {"Mysql", "Mysql"},      {"SQLite", "Sqlite"},    {"dbf", "DBF"},
        {"DBF", "DBF"},          {"Oracle", "Oracle"},    {"ORACLE", "ORACLE"},    {"Access", "Access"},
        {"DB2", "DB2"},          {"ODBC", "ODBC"}};
    for (const Case &c : keys)
        EXPECT_EQ(GetProviderKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;

    // The reverse mapping is case-sensitive: "Mysql" becomes "MySQL", but "MYSQL" comes back
    // unchanged.
    const Case display[] = {{"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"},
                            {"Sqlite", "SQLite"},    {"MYSQL", "MYSQL"}, {"DBF", "DBF"},
                            {"Oracle", "Oracle"}};
    for (const Case &c : display)
        EXPECT_EQ(GetProviderDisplayName(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;

    // The adapter name is "U" + key + kind, a dot, then "T" + key + kind. So "Sql Server" with
    // "DBDictionary" gives "UMsSqlDBDictionary.TMsSqlDBDictionary".
    EXPECT_EQ(GetAdapterClassName(QStringLiteral("Sql Server"), QStringLiteral("DBDictionary")),
              QStringLiteral("UMsSqlDBDictionary.TMsSqlDBDictionary"));
    EXPECT_EQ(GetAdapterClassName(QStringLiteral("SQLite"), QStringLiteral("DBHelper")),
              QStringLiteral("USqliteDBHelper.TSqliteDBHelper"));
    // Every type name and provider name leads to the same adapter.
    for (const char *n : {"Sql Server", "SQL Server"})
        EXPECT_EQ(GetAdapterClassName(QString::fromUtf8(n), QStringLiteral("TableCreator")),
                  QStringLiteral("UMsSqlTableCreator.TMsSqlTableCreator"));
}

#include "platform/dac/UniConnection.h"

TEST(DBUtil, ConnectionDescription)
{
    struct Case {
        const char *user, *server;
        int port;
        const char *database, *expected;
    };
    // The format is user@server:port:database. The user part appears only when a user is set, port
    // 0 is dropped, and an empty database drops its part. With no server, the database stands
    // alone, as for a file path.
    const Case cases[] = {{"sa", "srv", 1433, "sales", "sa@srv:1433:sales"},
                          {"sa", "srv", 1433, "", "sa@srv:1433"},
                          {"", "srv", 0, "", "srv"},
                          {"sa", "srv", 0, "sales", "sa@srv:sales"},
                          {"", "", 0, "/tmp/a.db", "/tmp/a.db"},
                          {"", "", 0, "", ""}};
    for (const Case &c : cases) {
        TUniConnection connection(QStringLiteral("PostgreSQL"));
        connection.SetUsername(QString::fromUtf8(c.user));
        connection.SetServer(QString::fromUtf8(c.server));
        connection.SetPort(c.port);
        connection.SetDatabase(QString::fromUtf8(c.database));
        EXPECT_EQ(GetConnectionDescription(&connection), QString::fromUtf8(c.expected));
    }
}

TEST(DBUtil, NumericFieldTypes)
{
    // ftFMTBcd, ftLongWord, ftByte, ftExtended and ftSingle count as non-numeric here, alongside
    // plainly non-numeric types.
    for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftShortint})
        EXPECT_TRUE(IsNumericFieldType(t)) << int(t);
    for (TFieldType t : {ftFMTBcd, ftLongWord, ftByte, ftExtended, ftSingle, ftString, ftDate, ftBlob, ftBoolean})
        EXPECT_FALSE(IsNumericFieldType(t)) << int(t);
}

TEST(DBUtil, ReopenOnlyTouchesDbfConnections)
{
    // An SQLite connection stays open and keeps its temporary table.
    TUniConnection sqlite(QStringLiteral("SQLite"));
    sqlite.SetDatabase(QStringLiteral(":memory:"));
    sqlite.Connect();
    // A temporary table lasts only as long as the SQLite session, so a working insert after the
    // call shows the connection was not closed and reopened.
    sqlite.ExecSQL(QStringLiteral("create temp table t (a int)"));
    ReopenDBFConnection(&sqlite);
    EXPECT_TRUE(sqlite.Connected());
    EXPECT_NO_THROW(sqlite.ExecSQL(QStringLiteral("insert into t values (1)")));
    // A null connection is accepted; the test fails if this call throws.
    ReopenDBFConnection(nullptr);
}
