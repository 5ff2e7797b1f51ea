// Database object factories: the proxy with its nine types, the class-level
// creators, and the create-table run through a scripted dialog on SQLite.
#include "db/UCreateTableCommand.h"
#include "db/UCreateTableDlgBase.h"
#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "db/UNewTableCreator.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "platform/UStrings.h"
#include "platform/dac/UniConnection.h"
#include "support/TestEnv.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The create-table dialog as a script: the test decides what the "user" does.
class TScriptedCreateTableDlg : public TCreateTableDlgBase {
public:
    // The script run by ExecuteModal. It is static because the command builds the dialog itself
    // from the registered class name, so a test can only reach the instance through this hook.
    // Whatever the script returns becomes the dialog's result.
    static inline std::function<bool(TScriptedCreateTableDlg &)> onShow;
    // Count of live instances, kept by the constructor and destructor. The test reads it after
    // each Execute, including the one that throws, to show the command deleted its dialog.
    static inline int instances = 0;
    TScriptedCreateTableDlg() { ++instances; }
    ~TScriptedCreateTableDlg() override { --instances; }

    // These setters only store what the command hands over, so the script can check which creator,
    // dictionary, name and field list it received before the dialog is shown.
    void SetTableCreator(TTableCreator *creator) override { tableCreator = creator; }
    void SetDBDictionary(TDBDictionary *d) override { dictionary = d; }
    void SetTableName(const QString &name) override { tableName = name; }
    void SetFieldList(QStringList *fields) override { fieldList = fields; }
    // Records the call instead of loading anything. The script expects it set, so the command must
    // load the field list before it calls ExecuteModal.
    void LoadFieldList() override { loaded = true; }
    bool ExecuteModal() override
    {
        // With no script installed the dialog answers like a cancel. The answer is also kept for
        // Created().
        created = onShow ? onShow(*this) : false;
        return created;
    }
    bool Created() const override { return created; }
    QString GetTableName() const override { return tableName; }

    TTableCreator *tableCreator = nullptr;
    TDBDictionary *dictionary = nullptr;
    // Starts non-empty so that the script's isEmpty check can only pass if the command really
    // called SetTableName with an empty name.
    QString tableName = QStringLiteral("unset");
    QStringList *fieldList = nullptr;
    bool loaded = false;
    bool created = false;
};

} // namespace

// Stands in for the GUI dialog under the name the command creates.
namespace {
// Registration runs during static initialization, and storing the result in a constant forces the
// call. The name is the one the command looks up, so the command gets this scripted class in place
// of the real dialog.
const bool kDialogRegistered =
    TRttiUtil::RegisterClassType<TScriptedCreateTableDlg>(QStringLiteral("UCreateTableDlg.TCreateTableDlg"));
}

TEST(DBObjectFactory, ProxyHoldsNineTypesAndSwitchesByName)
{
    // A fresh proxy starts on Access. DBTypeNames lists the nine types in this order, using the
    // proxy's own spellings such as "Sql Server" and "Mysql".
    TMultipleProxyDBObjectFactory proxy;
    EXPECT_EQ(proxy.GetDBType(), QStringLiteral("Access"));
    EXPECT_EQ(proxy.DBTypeNames(),
              (QStringList{"Access", "DB2", "Sql Server", "Mysql", "ODBC", "Oracle", "PostgreSQL", "SQLite", "DBF"}));

    struct Case {
        const char *name, *factoryType, *provider, *dictionary;
    };
    // Some names are given in other letter cases ("SQL Server", "mysql", "sqlite") to show that
    // the factory is found regardless of case while GetDBType returns the text as it was set.
    // Provider names can also differ from type names: type "Mysql" has provider "MySQL".
    const Case cases[] = {
        {"Access", "Access", "Access", "TAccessDBDictionary"},
        {"DB2", "DB2", "DB2", "TDB2DBDictionary"},
        {"SQL Server", "Sql Server", "SQL Server", "TMsSqlDBDictionary"},
        {"mysql", "Mysql", "MySQL", "TMysqlDBDictionary"},
        {"ODBC", "ODBC", "ODBC", "TODBCDBDictionary"},
        {"Oracle", "Oracle", "Oracle", "TOracleDBDictionary"},
        {"PostgreSQL", "PostgreSQL", "PostgreSQL", "TPostgresDBDictionary"},
        {"sqlite", "SQLite", "SQLite", "TSqliteDBDictionary"},
        {"DBF", "DBF", "DBF", "TDBFDBDictionary"},
    };
    // Collects each type's connection, so a connection shared between types would be caught on the
    // next type.
    QList<TUniConnection *> seen;
    for (const Case &c : cases) {
        proxy.SetDBType(QString::fromUtf8(c.name));
        EXPECT_EQ(proxy.GetDBType(), QString::fromUtf8(c.name)); // stored as given
        TDBObjectFactory *f = proxy.GetCurrentFactory();
        EXPECT_EQ(f->GetDBType(), QString::fromUtf8(c.factoryType));
        TUniConnection *connection = proxy.GetConnection();
        ASSERT_TRUE(connection) << c.name;
        EXPECT_FALSE(seen.contains(connection)) << "each type keeps its own connection";
        seen << connection;
        EXPECT_EQ(connection->ProviderName(), QString::fromUtf8(c.provider));
        EXPECT_FALSE(connection->LoginPrompt());
        EXPECT_EQ(proxy.GetDBDictionary()->ClassName(), QString::fromUtf8(c.dictionary));
        // The dictionary, SQL executor and logon of the current type all use that type's one
        // connection, and the proxy's logon is the current factory's own object.
        EXPECT_EQ(proxy.GetDBDictionary()->Connection(), connection);
        EXPECT_EQ(proxy.GetSqlExecutor()->Connection(), connection);
        EXPECT_EQ(proxy.GetDBLogon()->GetConnection(), connection);
        EXPECT_EQ(proxy.GetDBLogon(), f->GetDBLogon());
    }

    // A name that is none of the nine is kept, and every request then fails clearly.
    proxy.SetDBType(QStringLiteral("Informix"));
    EXPECT_EQ(proxy.GetDBType(), QStringLiteral("Informix"));
    // Each of the four getters is called in turn, and the message must name the unknown type.
    for (const std::function<void()> &call : std::initializer_list<std::function<void()>>{
             [&] { proxy.GetDBDictionary(); }, [&] { proxy.GetDBLogon(); }, [&] { proxy.GetSqlExecutor(); },
             [&] { proxy.GetConnection(); }}) {
        try {
            call();
            // ADD_FAILURE rather than FAIL, so that one getter that does not throw still lets the
            // remaining getters be checked.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Informix"))) << e.message().toStdString();
        }
    }
    // Setting a known name again makes the getters work, so the unknown name left no lasting
    // effect.
    proxy.SetDBType(QStringLiteral("Mysql"));
    EXPECT_NO_THROW(proxy.GetConnection());
}

TEST(DBObjectFactory, ClassLevelCreators)
{
    // The class-level creators return new objects that the caller owns, hence the unique_ptrs. A
    // new connection is not connected and has its login prompt off.
    std::unique_ptr<TUniConnection> connection(TDBObjectFactory::CreateConnection(QStringLiteral("Sql Server")));
    EXPECT_EQ(connection->ProviderName(), QStringLiteral("SQL Server"));
    EXPECT_FALSE(connection->LoginPrompt());
    EXPECT_FALSE(connection->Connected());

    std::unique_ptr<TDBHelper> helper(TDBObjectFactory::CreateDBHelper(QStringLiteral("PostgreSQL")));
    EXPECT_EQ(helper->ClassName(), QStringLiteral("TPostgresDBHelper"));
    std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(QStringLiteral("Sql Server")));
    EXPECT_EQ(creator->ClassName(), QStringLiteral("TMsSqlTableCreator"));
    std::unique_ptr<TDBLogonOption> option(TDBObjectFactory::CreateDBLogonOption(QStringLiteral("Mysql")));
    EXPECT_EQ(option->ClassName(), QStringLiteral("TMysqlDBLogonOption"));

    std::unique_ptr<TUniConnection> sqlite(TDBObjectFactory::CreateConnection(QStringLiteral("SQLite")));
    std::unique_ptr<TDBDictionary> dictionary(TDBObjectFactory::CreateDBDictionary(sqlite.get()));
    EXPECT_EQ(dictionary->ClassName(), QStringLiteral("TSqliteDBDictionary"));
    EXPECT_EQ(dictionary->Connection(), sqlite.get());
    // SQLite names are wrapped in backticks, and a bracket inside is kept as it is: "a]b" gives
    // "`a]b`".
    EXPECT_EQ(dictionary->QuoteName(QStringLiteral("a]b")), QStringLiteral("`a]b`"));
    std::unique_ptr<TUniSqlExecutor> executor(TDBObjectFactory::CreateSqlExecutor(sqlite.get()));
    EXPECT_EQ(executor->Connection(), sqlite.get());

    try {
        // The creator's result is deleted in case it returns one. The message shows the lookup
        // name built from the type: "U" + "Informix" + "TableCreator" for the unit, then "T" +
        // "Informix" + "TableCreator" for the class.
        delete TDBObjectFactory::CreateTableCreator(QStringLiteral("Informix"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can not find class type: UInformixTableCreator.TInformixTableCreator"));
    }
    // A type without adapters cannot have a factory.
    EXPECT_THROW(TDBObjectFactory(QStringLiteral("Informix")), Exception);
}

TEST(DBObjectFactory, CreateTableRunOnSqlite)
{
    TMultipleProxyDBObjectFactory proxy;
    proxy.SetDBType(QStringLiteral("SQLite"));
    TUniConnection *connection = proxy.GetConnection();
    // A file database in a fresh temp dir. ForceCreateDatabase lets Connect create the file.
    connection->SetDatabase(testenv::makeTempDir() + QStringLiteral("/run.db"));
    connection->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
    connection->Connect();

    TScriptedCreateTableDlg *shown = nullptr;
    // Checks what the command prepared before showing the dialog: the field list loaded, an empty
    // name and field list, the proxy's dictionary and the SQLite table creator. The lambda
    // captures proxy and shown by reference.
    TScriptedCreateTableDlg::onShow = [&](TScriptedCreateTableDlg &dlg) {
        shown = &dlg;
        EXPECT_TRUE(dlg.loaded);
        EXPECT_TRUE(dlg.tableName.isEmpty());
        EXPECT_TRUE(dlg.fieldList && dlg.fieldList->isEmpty());
        EXPECT_EQ(dlg.dictionary, proxy.GetDBDictionary());
        EXPECT_EQ(dlg.tableCreator->ClassName(), QStringLiteral("TSqliteTableCreator"));
        // The user designs a table and presses OK.
        TTableInfo info(QString(), QStringLiteral("files"));
        // Per-field settings are "name=value" lines, and "-1" marks a flag as set. Here id is the
        // auto-incrementing primary key, and ix_name is a unique index on name.
        info.FieldNames << QStringLiteral("id") << QStringLiteral("data") << QStringLiteral("name");
        info.FieldTypes << QStringLiteral("id=INTEGER") << QStringLiteral("data=BLOB")
                        << QStringLiteral("name=NVARCHAR(255)");
        info.PrimaryKeys << QStringLiteral("id=-1");
        info.AutoIncrements << QStringLiteral("id=-1");
        info.IndexColumns << QStringLiteral("ix_name=name");
        info.IndexKinds << QStringLiteral("ix_name=UNIQUE");
        dlg.tableCreator->SetTableInfo(&info);
        // The creator's result becomes ExecuteModal's return value and, through it, Execute's.
        return dlg.tableCreator->CreateTable();
    };
    TNewTableCreator run;
    run.SetDBFactory(&proxy);
    EXPECT_TRUE(run.Execute());
    EXPECT_EQ(TScriptedCreateTableDlg::instances, 0); // the dialog was freed
    ASSERT_TRUE(shown);
    // Read back through the dictionary: the table exists with its three fields in order, and its
    // one index is unique.
    EXPECT_TRUE(proxy.GetDBDictionary()->GetTables(QString()).contains(QStringLiteral("files")));
    auto info = proxy.GetDBDictionary()->GetTableInfo(QString(), QStringLiteral("files"));
    EXPECT_EQ(info->FieldNames, (QStringList{"id", "data", "name"}));
    EXPECT_EQ(StringsValueOf(info->IndexKinds.value(0)), QStringLiteral("UNIQUE"));

    // A statement the database refuses reaches the caller with its message;
    // nothing is reported as created.
    TScriptedCreateTableDlg::onShow = [&](TScriptedCreateTableDlg &dlg) {
        TTableInfo info(QString(), QStringLiteral("files")); // exists already
        info.FieldNames << QStringLiteral("x");
        dlg.tableCreator->SetTableInfo(&info);
        return dlg.tableCreator->CreateTable();
    };
    // The CreateTable error passes out of Execute unchanged, and the count below shows the dialog
    // was deleted on this path too.
    try {
        run.Execute();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("already exists"))) << e.message().toStdString();
    }
    EXPECT_EQ(TScriptedCreateTableDlg::instances, 0);

    // Cancel.
    TScriptedCreateTableDlg::onShow = [](TScriptedCreateTableDlg &) { return false; };
    // A script that returns false makes Execute return false.
    EXPECT_FALSE(run.Execute());
    // Cleared because the static script would outlive this test while still holding references to
    // its locals.
    TScriptedCreateTableDlg::onShow = nullptr;
}
