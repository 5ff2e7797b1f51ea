// The merger against live databases: values, CR LF, in row order; NULLs
// skipped; the condition with or without its keyword; failures before the
// first row create no target file.
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobExporter.h"
#include "lob/ULobMerger.h"
#include "lob/UQuorvane.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/CmdLineRun.h"
#include "support/FileSizeLimit.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using testenv::readFile;

// The application object logged on to a fresh SQLite file with one table
// t(id integer, v blob): (1, "one"), (2, NULL), (3, bytes with NUL and CR LF).
class MergerSqlite : public ::testing::Test {
protected:
    QString dir, db;
    static inline const QByteArray third = QByteArray("\x00three\r\n", 8);

    void SetUp() override
    {
        dir = testenv::makeTempDir("merge");
        db = dir + "/m.db";
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", testenv::uniqueName("m"));
            c.setDatabaseName(db);
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec("create table t (id integer, v blob)"));
            q.prepare("insert into t values (?, ?)");
            const QList<QVariant> values = {QByteArray("one"), QVariant(QMetaType(QMetaType::QByteArray)), third};
            for (int i = 0; i < values.size(); ++i) {
                q.addBindValue(i + 1);
                q.addBindValue(values[i]);
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }
        TVarnell *app = TQuorvane::Instance();
        auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
        ASSERT_NE(factory, nullptr);
        factory->SetDBType("SQLite");
        ASSERT_TRUE(factory->GetDBLogon()->LogonFromParams({"sqlite_database=" + db}));
    }

    std::unique_ptr<TLobMerger> merger(const QString &where, const QString &target)
    {
        auto m = std::make_unique<TLobMerger>(TVarnell::VarnellInstance()->DBObjectFactory->GetConnection());
        m->SetTable("t");
        m->SetLobField("v");
        m->SetWhere(where);
        m->SetTargetFile(target);
        return m;
    }
};

}

TEST(MergerText, WherePart)
{
    EXPECT_EQ(TLobMerger::WherePart(""), "");
    EXPECT_EQ(TLobMerger::WherePart("   "), "");
    EXPECT_EQ(TLobMerger::WherePart("id > 1"), " where id > 1");
    EXPECT_EQ(TLobMerger::WherePart("  WHERE id > 1"), "   WHERE id > 1");
    EXPECT_EQ(TLobMerger::WherePart("limit 1"), " where limit 1");
}

TEST_F(MergerSqlite, ValuesFollowedByCrLfNullsSkipped)
{
    const QString target = dir + "/all.bin";
    auto m = merger("1=1 order by id", target);
    EXPECT_TRUE(m->Execute());
    EXPECT_EQ(readFile(target), QByteArray("one\r\n") + third + "\r\n");
    EXPECT_EQ(m->Status().ProcessedCount, 3);
    EXPECT_EQ(m->Status().ErrorCount, 0);
    EXPECT_FALSE(m->TargetStream);
}

TEST_F(MergerSqlite, ConditionWithOrWithoutKeywordGivesTheSameFile)
{
    auto a = merger("id <> 1", dir + "/a.bin");
    auto b = merger("where id <> 1", dir + "/b.bin");
    EXPECT_EQ(a->BuildSelectText().replace(" where ", " "), b->BuildSelectText().replace(" where ", " "));
    a->Execute();
    b->Execute();
    EXPECT_EQ(readFile(dir + "/a.bin"), third + "\r\n");
    EXPECT_EQ(readFile(dir + "/a.bin"), readFile(dir + "/b.bin"));
}

// SQLite prepares one statement: a comment after the condition's ";" must
// not read as a second one.
TEST_F(MergerSqlite, ACommentAfterTheConditionsSemicolonIsNoSecondStatement)
{
    for (const char *where : {"id <> 1; -- the end", "id <> 1 ; /* the end */", "id <> 1;"}) {
        const QString target = dir + "/" + testenv::uniqueName("c") + ".bin";
        auto m = merger(where, target);
        EXPECT_TRUE(m->Execute()) << where;
        EXPECT_EQ(readFile(target), third + "\r\n") << where;
    }
}

TEST_F(MergerSqlite, FailuresBeforeTheFirstRowCreateNoFile)
{
    const QString limited = dir + "/limit.bin";
    EXPECT_THROW(merger("limit 1", limited)->Execute(), Exception);
    EXPECT_FALSE(QFile::exists(limited));

    const QString badColumn = dir + "/col.bin";
    auto m = merger("", badColumn);
    m->SetLobField("nope");
    EXPECT_THROW(m->Execute(), Exception);
    EXPECT_FALSE(QFile::exists(badColumn));

    const QString unwritable = dir + "/no/folder/x.bin";
    try {
        merger("", unwritable)->Execute();
        FAIL() << "no error for an uncreatable target";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(unwritable)) << e.message().toStdString();
    }
}

// The merged file never replaces the database being read, whatever the
// spelling of its path; a file that merely shares its name's start is written.
TEST_F(MergerSqlite, TheDatabasesOwnFilesAreRefusedAsTarget)
{
    const QByteArray before = readFile(db);
    QFile::link(dir, dir + "/alias");
    for (const QString &target : {db, dir + "/./m.db", dir + "/alias/m.db", db + "-journal", db + "-wal"}) {
        SCOPED_TRACE(target.toStdString());
        try {
            merger("", target)->Execute();
            ADD_FAILURE() << "the merge wrote over the database's file";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(),
                      "The merged file \"" + target + "\" is a file of the database being read; choose another file.");
        }
        EXPECT_EQ(readFile(db), before);
        EXPECT_FALSE(QFileInfo::exists(db + "-journal"));
        EXPECT_FALSE(QFileInfo::exists(db + "-wal"));
    }
    EXPECT_TRUE(merger("id = 1", db + ".txt")->Execute());
    EXPECT_EQ(readFile(db + ".txt"), "one\r\n");
}

// A DBF folder's table and memo files, in any letter case, are the database too.
TEST(MergerDbf, TheTablesFilesAreRefusedAsTarget)
{
    const QString dir = testenv::makeTempDir("mergedbf");
    TUniConnection c("DBF");
    c.SetDatabase(dir);
    c.SpecificOptions().SetValue("DBFFormat", "dfdBaseIV");
    c.Connect();
    c.ExecSQL("create table t (id numeric(10), v memo)");
    c.ExecSQL("insert into t values (1, 'one')");
    const QByteArray table = readFile(dir + "/t.dbf"), memo = readFile(dir + "/t.dbt");
    ASSERT_FALSE(table.isEmpty());
    ASSERT_FALSE(memo.isEmpty());
    for (const char *name : {"t.dbf", "t.dbt", "T.DBF", "other.fpt"}) {
        SCOPED_TRACE(name);
        TLobMerger m(&c);
        m.SetTable("t");
        m.SetLobField("v");
        m.SetTargetFile(dir + "/" + QString(name));
        EXPECT_THROW(m.Execute(), Exception);
        EXPECT_EQ(readFile(dir + "/t.dbf"), table);
        EXPECT_EQ(readFile(dir + "/t.dbt"), memo);
    }
    TLobMerger m(&c);
    m.SetTable("t");
    m.SetLobField("v");
    m.SetTargetFile(dir + "/t.txt");
    EXPECT_TRUE(m.Execute());
    EXPECT_EQ(readFile(dir + "/t.txt"), "one\r\n");
}

// Through ODBC the data source is asked for its file.
TEST(MergerOdbcSqlite, TheDataSourcesFileIsRefusedAsTarget)
{
    const QString dir = testenv::makeTempDir("mergeodbc"), db = dir + "/o.db";
    TUniConnection c("ODBC");
    c.SetServer("DRIVER={SQLite3};Database=" + db);
    c.Connect();
    c.ExecSQL("create table t (id integer, v blob)");
    c.ExecSQL("insert into t values (1, x'6f6e65')");
    const QByteArray before = readFile(db);
    TLobMerger m(&c);
    m.SetTable("t");
    m.SetLobField("v");
    m.SetTargetFile(db);
    EXPECT_THROW(m.Execute(), Exception);
    EXPECT_EQ(readFile(db), before);
    m.SetTargetFile(dir + "/merged.bin");
    EXPECT_TRUE(m.Execute());
    EXPECT_EQ(readFile(dir + "/merged.bin"), "one\r\n");
}

// The driver hands text out cut at a NUL character: such a value fails its
// row and is left out, instead of its first bytes going into the file.
TEST(MergerOdbcSqlite, ATextValueTheDriverCutsFailsItsRow)
{
    const QString dir = testenv::makeTempDir("mergeodbccut"), db = dir + "/o.db";
    TUniConnection c("ODBC");
    c.SetServer("DRIVER={SQLite3};Database=" + db);
    c.Connect();
    c.ExecSQL("create table t (id integer, v text)");
    c.ExecSQL("insert into t values (1, 'one'), (2, cast(x'610062' as text)), (3, 'three')");
    TLobMerger m(&c);
    m.SetTable("t");
    m.SetLobField("v");
    m.SetWhere("1=1 order by id");
    m.SetTargetFile(dir + "/merged.bin");
    EXPECT_TRUE(m.Execute());
    EXPECT_EQ(m.Status().ErrorCount, 1);
    EXPECT_EQ(readFile(dir + "/merged.bin"), "one\r\nthree\r\n");
}

TEST_F(MergerSqlite, EmptyResultGivesAnEmptyFile)
{
    const QString target = dir + "/none.bin";
    auto m = merger("id > 100", target);
    EXPECT_TRUE(m->Execute());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(readFile(target), QByteArray());
    EXPECT_EQ(m->Status().ProcessedCount, 0);
}

// A target that takes no bytes (a full disk) stops the run at the first value
// with one message and the finish event, instead of failing every later
// value the same way or ending as a success with a short file.
TEST_F(MergerSqlite, ATargetThatCannotBeWrittenIsAnError)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    auto m = merger("", "/dev/full");
    bool finished = false;
    m->Status().OnFinish = [&finished](TConvertStatus &) { finished = true; };
    EXPECT_FALSE(m->Execute());
    EXPECT_TRUE(
        m->Status().Message.startsWith("The run stopped: Cannot write file \"/dev/full\". No space left on device."))
        << m->Status().Message.toStdString();
    EXPECT_TRUE(m->Status().Message.endsWith("the file \"/dev/full\" is not written."))
        << m->Status().Message.toStdString();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(m->TargetStream);
}

// A value past the file size limit: the merge stops there with the reason,
// instead of failing every later value and ending in an error of its own; the
// older merged file stays.
TEST_F(MergerSqlite, AValuePastTheFileSizeLimitStopsTheRun)
{
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", testenv::uniqueName("m"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("update t set v = zeroblob(300000) where id = 2"));
    }
    const QString target = dir + "/limited.bin";
    testenv::writeFile(target, "an older merge");
    auto m = merger("1=1 order by id", target);
    bool completed = true;
    {
        const testenv::FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.set());
        try {
            completed = m->Execute();
        } catch (const Exception &e) {
            ADD_FAILURE() << "the run ended in an error: " << e.message().toStdString();
        }
    }
    EXPECT_FALSE(completed);
    EXPECT_EQ(m->Status().Message,
              "The run stopped: Cannot write file \"" + target + "\". File too large. 1 records are read; the file \""
                  + target + "\" is not written.");
    EXPECT_EQ(m->Status().ErrorCount, 0);
    EXPECT_EQ(readFile(target), "an older merge");
}

namespace {

int g_calls = 0;

void CountCalls(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context, ++g_calls);
}

}

// The row count is a statement of its own, run before the select: a row that
// comes into the result in between (here a condition that holds from its
// third test on: the count finds 1 row, the select 3) must not push the last
// rows out of the merge or the export, which read the select to its end.
TEST_F(MergerSqlite, EveryRowOfTheSelectIsReadWhateverTheCountSaid)
{
    TUniConnection *connection = TVarnell::VarnellInstance()->DBObjectFactory->GetConnection();
    ASSERT_EQ(sqlite3_create_function(connection->SqliteHandle(), "qv_calls", 0, SQLITE_UTF8, nullptr, CountCalls,
                                      nullptr, nullptr),
              SQLITE_OK);
    const QString where = "id = 1 or qv_calls() > 2 order by id";

    g_calls = 0;
    const QString target = dir + "/all.bin";
    auto m = merger(where, target);
    EXPECT_TRUE(m->Execute());
    EXPECT_EQ(readFile(target), QByteArray("one\r\n") + third + "\r\n");
    EXPECT_EQ(m->Status().ProcessedCount, 3);

    g_calls = 0;
    TLobExportSession task;
    task.Table = "t";
    task.Where = where;
    task.LobField = "v";
    task.NameType = 1;
    task.ExtType = 1;
    task.Ext = "bin";
    task.UnloadFolder = dir + "/out";
    QDir().mkpath(task.UnloadFolder);
    TLobExporter exporter(connection);
    exporter.SetExportSession(&task);
    EXPECT_TRUE(exporter.Execute());
    EXPECT_EQ(testenv::fileTree(task.UnloadFolder),
              (QMap<QString, QByteArray>{{"1.bin", "one"}, {"2.bin", ""}, {"3.bin", third}}));
}

// Values are read in pieces on SQLite: one larger than a piece, numbers and
// text must come out as a plain select gives them.
TEST_F(MergerSqlite, EveryKindOfValueIsCopiedAsTheSelectGivesIt)
{
    const QByteArray big = testenv::randomBytes(2 * 1024 * 1024 + 77, 3);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", testenv::uniqueName("m"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("insert into t values (4, 42), (5, 2.5), (6, 'gr\xc3\xbc\xc3\x9f"
                           "e'), (7, x'')"));
        q.prepare("insert into t values (8, ?)");
        q.addBindValue(big);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    const QString target = dir + "/kinds.bin";
    auto m = merger("id > 3 order by id", target);
    EXPECT_TRUE(m->Execute());
    EXPECT_EQ(readFile(target),
              QByteArray("42\r\n2.5\r\ngr\xc3\xbc\xc3\x9f"
                         "e\r\n\r\n")
                  + big + "\r\n");
    EXPECT_EQ(m->Status().ErrorCount, 0);
}

// The condition is the user's text: a second statement or a function that
// writes is refused by the database, and the merge writes nothing.
TEST(MergerPostgres, AConditionThatWritesChangesNothing)
{
    const testenv::Backend &pg = testenv::backend("PostgreSQL");
    const QString table = testenv::uniqueName("qvmro"), conn = testenv::uniqueName("chk");
    auto rows = [&] {
        const QString name = testenv::uniqueName("rows");
        QStringList out;
        {
            QSqlDatabase c = testenv::checkDatabase(pg, name);
            EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
            QSqlQuery q(c);
            if (q.exec("select id, encode(v, 'hex') from " + table + " order by id"))
                while (q.next())
                    out << q.value(0).toString() + "=" + q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return out.join(',');
    };
    {
        QSqlDatabase c = testenv::checkDatabase(pg, conn);
        ASSERT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("create table " + table + " (id integer, v bytea)"));
        ASSERT_TRUE(q.exec("insert into " + table + " values (1, '\\x01'), (2, '\\x02')"));
        ASSERT_TRUE(q.exec(QString("create function %1_w() returns setof integer language sql as "
                                   "$$ update %1 set v = null returning id $$")
                               .arg(table)));
    }
    const std::unique_ptr<TUniConnection> connection = testenv::connect(pg, QString());
    const QString dir = testenv::makeTempDir("mergero");
    for (const QString &where : {"id > 0; delete from " + table, "id in (select * from " + table + "_w())"}) {
        SCOPED_TRACE(where.toStdString());
        TLobMerger m(connection.get());
        m.SetSchema("public");
        m.SetTable(table);
        m.SetLobField("v");
        m.SetWhere(where);
        const QString target = dir + "/" + testenv::uniqueName("merged");
        m.SetTargetFile(target);
        EXPECT_THROW(m.Execute(), Exception);
        EXPECT_EQ(rows(), "1=01,2=02");
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // The connection writes again.
    EXPECT_EQ(connection->ExecSQL("update " + table + " set v = '\\x03' where id = 2"), 1);
    EXPECT_EQ(rows(), "1=01,2=03");
    {
        QSqlDatabase c = testenv::checkDatabase(pg, conn);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        q.exec("drop function " + table + "_w()");
        q.exec("drop table " + table);
    }
    QSqlDatabase::removeDatabase(conn);
}

// A value whose pages are damaged half-way through: the merge and the export
// stop at it instead of going on as if only that row failed. The merge keeps
// no part of the value (an older merged file stays), the export writes the
// rows before it whole and nothing of it.
TEST(MergerSqliteDamaged, AValueDamagedHalfWayStopsTheRun)
{
    const QString dir = testenv::makeTempDir("damaged"), db = dir + "/data.db", conn = testenv::uniqueName("c");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", conn);
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("pragma page_size = 4096"));
        ASSERT_TRUE(q.exec("create table t (id integer, v blob)"));
        ASSERT_TRUE(q.exec("insert into t values (1, x'6f6e65'), (2, randomblob(3000000)), (3, x'7468726565')"));
    }
    QSqlDatabase::removeDatabase(conn);
    {
        // The value's overflow pages follow each other from page 3 on: one
        // past its first 2 MB gets a next-page number beyond the file.
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(599) * 4096));
        ASSERT_EQ(f.write(QByteArray("\x7f\xff\xff\x00", 4)), 4);
    }

    TUniConnection c("SQLite");
    c.SetDatabase(db);
    c.Connect();
    const QString merged = dir + "/merged.bin";
    testenv::writeFile(merged, "an older merge");
    TLobMerger m(&c);
    m.SetTable("t");
    m.SetLobField("v");
    m.SetWhere("1=1 order by id");
    m.SetTargetFile(merged);
    EXPECT_FALSE(m.Execute());
    EXPECT_EQ(m.Status().Message,
              "The run stopped: database disk image is malformed. 1 records are read; the file \"" + merged
                  + "\" is not written.");
    EXPECT_EQ(readFile(merged), "an older merge");
    c.Disconnect();

    const QString folder = dir + "/out", log = dir + "/run.log";
    QDir().mkpath(folder);
    const QString task = cmdline::writeTask(dir, "exp", "elt", {}, "Export",
                                            {{"Table", "t"},
                                             {"Where", "1=1 order by id"},
                                             {"LobField", "v"},
                                             {"UnloadFolder", folder},
                                             {"NameType", "1"},
                                             {"ExtType", "1"},
                                             {"Ext", "bin"}});
    const cmdline::RunResult r = cmdline::runTask({"source_db_type=SQLite", "sqlite_database=" + db}, task, log);
    const QStringList lines = cmdline::logLines(log);
    EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines
                  .filter("The run stopped: database disk image is malformed. On Save LOB to file. 1 files are "
                          "written; nothing is written from serial 2 on.")
                  .size(),
              1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(testenv::fileTree(folder), (QMap<QString, QByteArray>{{"1.bin", "one"}}));
}

// The merge runs its condition as the export does: the database parses the
// select as one statement that only reads. Statements hidden inside MySQL's
// executable comments or behind PostgreSQL's nested comments, and SQLite's
// ATTACH, are refused: no target file, the rows and the server untouched.
TEST(MergerServers, AConditionHidingStatementsIsRefusedByTheDatabase)
{
    struct Case {
        char server;
        const char *where; // %1 the table, %2 a file that must not appear
    };
    const Case cases[] = {
        {'M', "1 /*! or '*/' */ ; commit; set session transaction read write; delete from %1 where id=1; -- '"},
        {'M', "1 into outfile '%2'"},
        {'P', "true /* /* */ ' */ ; commit; delete from %1 where id=1; select v from %1 -- '"},
        {'P', "$€$'$€$ <> '' ; commit; delete from %1 where id=1; select 1 -- '"},
        {'P', "lo_export(0, '%2') = 1"},
        {'S', "1; attach '%2' as x"},
        {'S', "1 and load_extension('%2') is null"},
    };
    for (const char *label : {"SQLite", "PostgreSQL", "MariaDB"}) {
        const testenv::Backend &b = testenv::backend(label);
        SCOPED_TRACE(label);
        const QString dir = testenv::makeTempDir("mergeone"), file = dir + "/data.db";
        const QString table = testenv::uniqueName("qvmone");
        const std::unique_ptr<TUniConnection> connection = testenv::connect(b, b.server == 'S' ? file : QString());
        connection->ExecSQL(QString("create table %1 (id integer, v %2)").arg(table, b.blobType));
        connection->ExecSQL("insert into " + table + " values (1, " + (b.server == 'P' ? "'\\x01'" : "x'01'") + ")");
        const auto rows = [&] {
            TUniQuery q(connection.get());
            q.SetSQL("select count(*) from " + table);
            q.Open();
            return q.Fields()[0].AsInteger();
        };
        for (const Case &c : cases) {
            if (c.server != b.server)
                continue;
            const QString serverFile =
                (b.server == 'S' ? dir : QStringLiteral("/tmp")) + "/" + testenv::uniqueName("qvmergefile");
            const QString where = QString::fromUtf8(c.where).replace("%1", table).replace("%2", serverFile);
            SCOPED_TRACE(where.toStdString());
            TLobMerger m(connection.get());
            m.SetTable(table);
            m.SetLobField("v");
            m.SetWhere(where);
            const QString target = dir + "/" + testenv::uniqueName("merged");
            m.SetTargetFile(target);
            EXPECT_THROW(m.Execute(), Exception);
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_FALSE(QFileInfo::exists(serverFile));
            QFile::remove(serverFile);
            EXPECT_EQ(rows(), 1);
        }
        connection->ExecSQL("drop table " + table);
    }
}

// A condition whose function fails at a later row, after rows were given:
// the merge fails with the server's message, and an older merged file stays
// as it was.
TEST(MergerServers, AConditionThatFailsAfterRowsLeavesNoMergedFile)
{
    for (const char *label : {"MariaDB", "OdbcMariaDB"}) {
        const testenv::Backend &b = testenv::backend(label);
        SCOPED_TRACE(label);
        const QString dir = testenv::makeTempDir("mergefail");
        const QString table = testenv::uniqueName("qvmfail");
        const std::unique_ptr<TUniConnection> connection = testenv::connect(b, QString());
        connection->ExecSQL(QString("create table %1 (name varchar(40) primary key, v longblob)").arg(table));
        connection->ExecSQL("insert into " + table + " values ('a', x'01'), ('b', x'02'), ('c', x'03')");
        connection->ExecSQL(QString("create function %1_f(n varchar(40)) returns int deterministic no sql begin if n "
                                    "= 'c' then signal sqlstate '45000' set message_text = 'qv row failure'; end if; "
                                    "return 1; end")
                                .arg(table));
        const QString target = dir + "/merged.bin";
        testenv::writeFile(target, "older merge");
        TLobMerger m(connection.get());
        m.SetTable(table);
        m.SetLobField("v");
        m.SetWhere(table + "_f(name)");
        m.SetTargetFile(target);
        QString message;
        try {
            EXPECT_FALSE(m.Execute());
            message = m.Status().Message;
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains("qv row failure")) << message.toStdString();
        EXPECT_EQ(testenv::fileTree(dir), (QMap<QString, QByteArray>{{"merged.bin", "older merge"}}));
        connection->ExecSQL("drop function " + table + "_f");
        connection->ExecSQL("drop table " + table);
    }
}
