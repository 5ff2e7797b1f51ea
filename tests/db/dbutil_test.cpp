#include "db/UDBUtil.h"

#include <gtest/gtest.h>

TEST(DBUtil, ProviderKeysDisplayNamesAndClassNames)
{
    struct Case { const char *name, *key; };
    const Case keys[] = {{"Sql Server", "MsSql"}, {"SQL Server", "MsSql"}, {"sql server", "MsSql"},
                         {"PostgreSQL", "Postgres"}, {"MySQL", "Mysql"}, {"Mysql", "Mysql"}, {"SQLite", "Sqlite"},
                         {"dbf", "DBF"}, {"DBF", "DBF"}, {"Oracle", "Oracle"}, {"ORACLE", "ORACLE"},
                         {"Access", "Access"}, {"DB2", "DB2"}, {"ODBC", "ODBC"}};
    for (const Case &c : keys)
        EXPECT_EQ(GetProviderKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;

    const Case display[] = {{"MsSql", "SQL Server"}, {"Mysql", "MySQL"}, {"Postgres", "PostgreSQL"},
                            {"Sqlite", "SQLite"}, {"MYSQL", "MYSQL"}, {"DBF", "DBF"}, {"Oracle", "Oracle"}};
    for (const Case &c : display)
        EXPECT_EQ(GetProviderDisplayName(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;

    EXPECT_EQ(GetAdapterClassName(QStringLiteral("Sql Server"), QStringLiteral("DBDictionary")),
              QStringLiteral("UMsSqlDBDictionary.TMsSqlDBDictionary"));
    EXPECT_EQ(GetAdapterClassName(QStringLiteral("SQLite"), QStringLiteral("DBHelper")),
              QStringLiteral("USqliteDBHelper.TSqliteDBHelper"));
    // Every type name and provider name leads to the same adapter.
    for (const char *n : {"Sql Server", "SQL Server"})
        EXPECT_EQ(GetAdapterClassName(QString::fromUtf8(n), QStringLiteral("TableCreator")),
                  QStringLiteral("UMsSqlTableCreator.TMsSqlTableCreator"));
}
