// Export and merge onto a file system that fills up during the run: every
// file in the folder is a whole value (or the file that was there before),
// no temporary file is left behind, and the failure names the file and the
// system's reason.
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobMerger.h"
#include "lob/UQuorvane.h"
#include "platform/Exceptions.h"
#include "support/CmdLineRun.h"
#include "support/SmallFileSystem.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

struct Row {
    QString name;
    QByteArray value;
};

// An SQLite file outside the small file system with docs(id, name, content).
QString MakeDatabase(const QString &dir, const QList<Row> &rows)
{
    const QString db = dir + "/data.db";
    const QString conn = testenv::uniqueName("c");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", conn);
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec("create table docs (id integer, name varchar(20), content blob)"));
        q.prepare("insert into docs values (?, ?, ?)");
        int id = 0;
        for (const Row &r : rows) {
            q.addBindValue(++id);
            q.addBindValue(r.name);
            q.addBindValue(r.value);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return db;
}

}

// 2 MB: "keep", b1 and b2 fit, b3 does not. keep.bin and b3.bin are there
// before the run: keep.bin is replaced, b3.bin must stay as it was.
TEST(FullFileSystem, ExportLeavesOnlyWholeFiles)
{
    testenv::SmallFileSystem fs("2m");
    QV_REQUIRE_MOUNTED(fs);
    const QString dir = testenv::makeTempDir("fullexp"), log = dir + "/run.log", out = fs.path + "/out";
    const QList<Row> rows = {{"keep", randomBytes(100000, 1)}, {"b1", randomBytes(700000, 2)},
                             {"b2", randomBytes(700000, 3)},   {"b3", randomBytes(700000, 4)},
                             {"b4", randomBytes(50000, 5)},    {"b5", QByteArray()}};
    const QString db = MakeDatabase(dir, rows);
    writeFile(out + "/keep.bin", "old keep");
    writeFile(out + "/b3.bin", "old b3");

    const QString task = dir + "/exp.elt";
    writeIni(task,
             {"[Export]", "FromType=1", "Query=select name, content from docs order by id", "LobField=content",
              "NameType=0", "NameField=name", "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
    const RunResult r = runTask({"source_db_type=SQLite", "sqlite_database=" + db}, task, log);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_NE(r.exitCode, 0) << shown;
    EXPECT_FALSE(r.crashed);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("records    Elapsed: ")) << shown;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        return line.contains("\"" + out + "/b3.bin\"") && line.contains("No space left on device");
    })) << shown;

    const QMap<QString, QByteArray> files = fileTree(out);
    for (const char *must : {"keep.bin", "b1.bin", "b2.bin", "b3.bin"})
        EXPECT_TRUE(files.contains(must)) << must;
    EXPECT_EQ(files.value("b3.bin"), "old b3");
    for (const Row &row : rows) {
        const QString file = row.name + ".bin";
        if (files.contains(file) && file != "b3.bin") {
            EXPECT_TRUE(files.value(file) == row.value) << file.toStdString() << " is not the whole value";
        }
    }
    for (const QString &file : files.keys())
        EXPECT_TRUE(file == "b3.bin"
                    || std::any_of(rows.begin(), rows.end(), [&](const Row &row) { return row.name + ".bin" == file; }))
            << "left behind: " << file.toStdString();
}

// A merge that does not fit fails and leaves the older merged file as it
// was; one that fits replaces it.
TEST(FullFileSystem, MergeThatDoesNotFitLeavesTheOlderFile)
{
    testenv::SmallFileSystem fs("1m");
    QV_REQUIRE_MOUNTED(fs);
    const QString dir = testenv::makeTempDir("fullmerge"), target = fs.path + "/merged.bin";
    const QString db = MakeDatabase(
        dir,
        {{"a", randomBytes(400000, 1)}, {"b", randomBytes(400000, 2)}, {"c", randomBytes(400000, 3)}, {"d", "small"}});
    writeFile(target, "older merge");

    TVarnell *app = TQuorvane::Instance();
    auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
    ASSERT_NE(factory, nullptr);
    factory->SetDBType("SQLite");
    ASSERT_TRUE(factory->GetDBLogon()->LogonFromParams({"sqlite_database=" + db}));

    TLobMerger m(factory->GetConnection());
    m.SetTable("docs");
    m.SetLobField("content");
    m.SetTargetFile(target);
    bool completed = false;
    try {
        completed = m.Execute();
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(), "Cannot write file \"" + target + "\". No space left on device");
    }
    EXPECT_FALSE(completed) << "the merge reported success";
    EXPECT_EQ(fileTree(fs.path), (QMap<QString, QByteArray>{{"merged.bin", "older merge"}}));

    m.SetWhere("name = 'd'");
    EXPECT_TRUE(m.Execute());
    EXPECT_EQ(fileTree(fs.path), (QMap<QString, QByteArray>{{"merged.bin", "small\r\n"}}));
}
