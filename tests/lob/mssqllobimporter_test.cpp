// The SQL Server importer's identity switch, checked without a server: the
// run goes to SQLite, the identity statements are recorded.
#include "lob/LobTestBackends.h"
#include "lob/UConvertOutputer.h"
#include "lob/ULobImportSession.h"
#include "lob/UMsSqlLobImporter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace lobtest;

namespace {

// Shared, ordered record of identity queries, identity statements and outputer events; Run clears
// it first, so each run is checked on its own.
QStringList gTrace;

// Replaces the importer's two database touchpoints so no server is needed: the identity lookup
// returns a preset list, and the identity statements are recorded and can be made to throw.
class TTracedMsSqlImporter : public TMsSqlLobImporter {
public:
    using TMsSqlLobImporter::TMsSqlLobImporter;
    QStringList identityColumns;
    bool failIdentityInsert = false;

protected:
    QStringList ReadIdentityColumns() override
    {
        gTrace << QStringLiteral("identity query");
        return identityColumns;
    }
    void ExecIdentityInsert(const QString &sql) override
    {
        gTrace << sql;
        // The statement is recorded before the throw, so a test can see that ON was attempted even
        // when it fails.
        if (failIdentityInsert)
            throw EDatabaseError(QStringLiteral("no permission"));
    }
};

// Writes start, each per-file progress and finish into the trace and ignores messages, so the
// order of events around the identity switch becomes visible.
class TTraceOutputer : public TConvertOutputer {
public:
    void ConvertError(TConvertStatus &) override { gTrace << QStringLiteral("error"); }
    void ConvertMessage(TConvertStatus &) override {}
    void ConvertStart(TConvertStatus &) override { gTrace << QStringLiteral("start"); }
    void ConvertFinish(TConvertStatus &) override { gTrace << QStringLiteral("finish"); }
    void ConvertProgress(TConvertStatus &) override { gTrace << QStringLiteral("file"); }
};

struct Fixture {
    QString dir = testenv::makeTempDir(QStringLiteral("mssql"));
    std::unique_ptr<TUniConnection> conn = Connect(testenv::backend("SQLite"), dir);
    TLobImportSession task;
    Fixture()
    {
        // The schema "dbo" as an attached SQLite database.
        conn->ExecSQL(QStringLiteral("attach database '%1/dbo.db' as dbo").arg(dir));
        // In SQLite, id is no identity column; whether the switch happens depends only on the list
        // the traced importer returns.
        conn->ExecSQL(QStringLiteral("create table dbo.docs (id integer, data blob)"));
        WriteFile(dir + QStringLiteral("/in/1.bin"), "one");
        WriteFile(dir + QStringLiteral("/in/2.bin"), "two");
        task.Schema = QStringLiteral("dbo");
        task.Table = QStringLiteral("docs");
        task.LobField = QStringLiteral("data");
        // The name field is upper case while the identity lists use other cases, so the match must
        // ignore case.
        task.NameField = QStringLiteral("ID");
        task.LoadFolder = dir + QStringLiteral("/in");
    }
    bool Run(const QStringList &identityColumns, bool failIdentityInsert = false)
    {
        gTrace.clear();
        TTracedMsSqlImporter importer(conn.get());
        importer.identityColumns = identityColumns;
        importer.failIdentityInsert = failIdentityInsert;
        importer.SetImportSession(&task);
        TTraceOutputer out;
        // The outputer is bound to the importer's status before Prepare, so the events of Execute
        // reach the trace.
        out.SetConvertStatus(&importer.Status());
        out.Prepare();
        return importer.Execute();
    }
};

}

TEST(MsSqlLobImporter, IdentityInsertFramesTheRun)
{
    Fixture f;
    // The name column compares without regard to case.
    EXPECT_TRUE(f.Run({QStringLiteral("id"), QStringLiteral("OTHER")}));
    // ON comes after the identity query and before the first event, and OFF comes after finish;
    // schema and table are quoted in brackets.
    EXPECT_EQ(gTrace,
              (QStringList{"identity query", "SET IDENTITY_INSERT [dbo].[docs] ON", "start", "file", "file", "finish",
                           "SET IDENTITY_INSERT [dbo].[docs] OFF"}));
}

TEST(MsSqlLobImporter, NoSwitchWithoutAnIdentityNameColumn)
{
    Fixture f;
    EXPECT_TRUE(f.Run({QStringLiteral("OTHER")}));
    EXPECT_EQ(gTrace, (QStringList{"identity query", "start", "file", "file", "finish"}));
    // A switch that fails is ignored, and nothing is switched off that was never on.
    EXPECT_TRUE(f.Run({QStringLiteral("ID")}, true));
    EXPECT_EQ(
        gTrace,
        (QStringList{"identity query", "SET IDENTITY_INSERT [dbo].[docs] ON", "start", "file", "file", "finish"}));
}

TEST(MsSqlLobImporter, IdentityInsertIsSwitchedOffAfterAFailedRun)
{
    Fixture f;
    // A view without triggers takes no rows: the statement fails before the first file.
    f.conn->ExecSQL(QStringLiteral("create view dbo.docview as select * from dbo.docs"));
    f.task.Table = QStringLiteral("docview");
    // The run throws, yet OFF still appears, and no start event does: the failure comes before the
    // first file.
    EXPECT_THROW(f.Run({QStringLiteral("ID")}), EDatabaseError);
    EXPECT_EQ(gTrace,
              (QStringList{"identity query", "SET IDENTITY_INSERT [dbo].[docview] ON",
                           "SET IDENTITY_INSERT [dbo].[docview] OFF"}));
}

TEST(MsSqlLobImporter, IdentityQueryBindsSchemaAndTable)
{
    // The identity query binds schema and table as parameters, and an empty schema falls back to
    // the connection's default schema through nullif and coalesce.
    const QString sql = TMsSqlLobImporter::IdentityColumnsSQL();
    EXPECT_TRUE(sql.contains(QStringLiteral("TABLE_SCHEMA = coalesce(nullif(:schema, ''), schema_name())")));
    EXPECT_TRUE(sql.contains(QStringLiteral("TABLE_NAME = :tablename")));
    EXPECT_FALSE(sql.contains(u'\'' + QStringLiteral("dbo")));
}
