/*
 * Tests the proxy LOB object factory, which changes its behaviour by a database type name. It
 * covers the image index per field type, the error for an unknown type, the concrete factory class
 * each type selects and the list of type names. It also tests how the session object factory
 * recognises task files and which importer and exporter classes are made for the current type. The
 * proxy is driven by SetDBType followed by lookups, so every lookup reflects the most recent
 * SetDBType call.
 */
#include "db/UDBObjectFactory.h"
#include "lob/ULobExporter.h"
#include "lob/ULobImporter.h"
#include "lob/UMsSqlLobImporter.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvane.h"
#include "lob/USessionExecutor.h"
#include "lob/UVarnellSessionObjectFactory.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"

#include <gtest/gtest.h>
#include <memory>

TEST(LobObjectFactory, ImageIndexPerDatabaseType)
{
    // One expectation: the type name given to SetDBType, a field type, and the image index string
    // that GetLobImageIndex must return for that pair.
    struct Case {
        const char *type;
        TFieldType field;
        const char *index;
    } cases[] = {
        {"MySQL", ftMemo, "5"},      {"MySQL", ftBlob, "1"},      {"PostgreSQL", ftWideMemo, "1"},
        {"Oracle", ftBlob, "4"},     {"Oracle", ftMemo, "3"},     {"Oracle", ftOraClob, "2"},
        {"oracle", ftOraBlob, "1"},  {"Oracle", ftWideMemo, "1"}, {"DBF", ftMemo, "5"},
        {"Sql Server", ftMemo, "5"},
    };
    // A single proxy is reused for every case, so each SetDBType must replace what the previous
    // case selected.
    TMultipleProxyLobObjectFactory proxy;
    // A new proxy starts on the Access type before any SetDBType call.
    EXPECT_EQ(proxy.DBType, "Access");
    for (const auto &c : cases) {
        // The type name matches without regard to case, as the lowercase "oracle" entry shows.
        proxy.SetDBType(c.type);
        EXPECT_EQ(proxy.GetLobImageIndex(c.field), c.index) << c.type << " " << c.field;
    }
}

TEST(LobObjectFactory, UnknownTypeRaisesAndStays)
{
    TMultipleProxyLobObjectFactory proxy;
    proxy.SetDBType("Foo");
    // An unknown name is kept as DBType, but the image lookup and the factory lookup both throw
    // rather than fall back to a default.
    EXPECT_THROW(proxy.GetLobImageIndex(ftBlob), Exception);
    EXPECT_THROW(proxy.GetCurrentFactory(), Exception);
    EXPECT_EQ(proxy.DBType, "Foo");
}

TEST(LobObjectFactory, PerTypeFactoryClasses)
{
    TMultipleProxyLobObjectFactory proxy;
    for (const char *type : {"Sql Server", "SQL SERVER", "Mysql", "SQLite", "DBF", "ODBC", "Oracle"}) {
        proxy.SetDBType(type);
        TLobObjectFactory *factory = proxy.GetCurrentFactory();
        ASSERT_NE(factory, nullptr) << type;
        // Only the SQL Server spelling (in any case) selects the MS SQL factory, and here only
        // "Oracle" expects the Oracle factory; Mysql, SQLite, DBF and ODBC get the base class.
        const bool mssql = QString(type).compare("Sql Server", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(factory->ClassName(),
                  mssql ? "TMsSqlLobObjectFactory"
                        : (QString(type) == "Oracle" ? "TOracleLobObjectFactory" : "TLobObjectFactory"))
            << type;
    }
    // TypeNames gives a fixed order with canonical spellings, which differ in case from some names
    // SetDBType accepts.
    EXPECT_EQ(proxy.TypeNames(),
              (QStringList{"Access", "DB2", "MySQL", "PostgreSQL", "SQLite", "ODBC", "SQL Server", "Oracle", "DBF"}));
}

TEST(SessionObjectFactory, TaskKindsByExactExtension)
{
    // Both dependencies are null, so checking extensions and refusing unknown files must work
    // without them.
    TVarnellSessionObjectFactory f(nullptr, nullptr);
    struct Case {
        const char *name;
        bool valid;
    } cases[] = {
        {"a.ilt", true},      {"a.elt", true}, {"/x/y.z/a.b.ilt", true}, {"A.ILT", false}, {"a.Elt", false},
        {"a.ilt.bak", false}, {"ilt", false},  {"a.ilt/", false},        {"", false},
    };
    // Only the exact lowercase extensions .ilt and .elt count; a dot in a folder name is ignored,
    // while upper case, a trailing slash, an extra extension or a bare word is refused.
    for (const auto &c : cases)
        EXPECT_EQ(f.IsValidTaskFile(c.name), c.valid) << c.name;
    // A file of no known kind yields null rather than an exception.
    EXPECT_EQ(f.CreateSession("a.txt"), nullptr);
    EXPECT_EQ(f.CreateExecutor("a.txt"), nullptr);
    // A task kind without a logon to run on.
    for (const char *name : {"a.ilt", "a.elt"}) {
        try {
            // A valid task kind with no database factory behind it must throw; the unique_ptr
            // frees an executor only if one comes back.
            std::unique_ptr<TSessionExecutor>(f.CreateExecutor(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "No database connection") << name;
        }
    }
}

TEST(LobObjectFactory, ImporterClassFollowsTheCurrentType)
{
    // Converters bind to the current type's connection object (not opened here).
    TVarnell *app = TQuorvane::Instance();
    // Both of the application's factories must be the multiple-proxy kinds, so that their type can
    // be switched here.
    auto *db = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
    auto *lob = dynamic_cast<TMultipleProxyLobObjectFactory *>(app->LobObjectFactory.get());
    ASSERT_TRUE(db && lob);
    for (const char *type : {"Sql Server", "Mysql", "SQLite"}) {
        db->SetDBType(type);
        lob->SetDBType(type);
        // The DB factory and the LOB factory are switched together because the converter binds to
        // the connection of the current DB type.
        std::unique_ptr<TLobImporter> importer(lob->CreateImporter(db->GetConnection()));
        EXPECT_EQ(dynamic_cast<TMsSqlLobImporter *>(importer.get()) != nullptr, QString(type) == "Sql Server") << type;
        std::unique_ptr<TLobExporter> exporter(lob->CreateExporter(db->GetConnection()));
        // The exporter's query must use the very connection object that the DB factory hands out.
        EXPECT_EQ(exporter->Query().Connection(), db->GetConnection()) << type;
    }
}
