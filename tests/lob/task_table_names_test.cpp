// Tables named t, [t], " t" (a blank first) and "t" (with its quotes) side by
// side: an import, export or merge task names one of them and must act on
// that one alone. The built program runs the import and export tasks; the
// merger runs on the program's own logon. Every row of every table is read
// back after each run, and every exported value names the table it came from.
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobMerger.h"
#include "lob/UQuorvane.h"
#include "support/CmdLineRun.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestBackends.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

using testenv::Backend;

const QStringList kTables = {QStringLiteral("t"), QStringLiteral("[t]"), QStringLiteral(" t"), QStringLiteral("\"t\"")};

QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// table -> "name=value" lines of its rows in id order.
using Contents = QMap<QString, QStringList>;

class TaskTableNames : public ::testing::TestWithParam<Backend> {
protected:
    QString dir, schema, sqliteFile, conn;

    bool sqlite() const { return QLatin1String(GetParam().label) == QLatin1String("SQLite"); }
    QStringList logon() const { return testenv::cmdLogon(GetParam(), sqliteFile); }
    QString qualified(const QString &table) const
    {
        return schema.isEmpty() ? quoted(table) : quoted(schema) + u'.' + quoted(table);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(conn); }

    void exec(const QString &sql)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // Table i holds i + 2 rows whose values name the table and the row.
    void makeTables(const QStringList &tables)
    {
        for (const QString &t : tables) {
            const QString blob = QString::fromLatin1(GetParam().blobType);
            exec(QStringLiteral("create table %1 (id integer, name varchar(20), data %2)").arg(qualified(t), blob));
            for (int id = 1; id <= kTables.indexOf(t) + 2; ++id)
                exec(QStringLiteral("insert into %1 values (%2, 'n%2', '%3')")
                         .arg(qualified(t))
                         .arg(id)
                         .arg(QString(t).replace(u'\'', QStringLiteral("''")) + u'|' + QString::number(id)));
        }
    }

    Contents contents(const QStringList &tables)
    {
        Contents out;
        for (const QString &t : tables) {
            QSqlQuery q(db());
            EXPECT_TRUE(q.exec("select name, data from " + qualified(t) + " order by id is null, id, name"))
                << q.lastError().text().toStdString();
            QStringList &rows = out[t];
            while (q.next())
                rows << q.value(0).toString() + u'=' + QString::fromUtf8(q.value(1).toByteArray());
        }
        return out;
    }

    void SetUp() override
    {
        dir = testenv::makeTempDir("tnames");
        conn = testenv::uniqueName("chk");
        if (sqlite()) {
            sqliteFile = dir + "/names.db";
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", conn);
            d.setDatabaseName(sqliteFile);
            ASSERT_TRUE(d.open());
        } else {
            QSqlDatabase d = testenv::checkDatabase(GetParam(), conn);
            ASSERT_TRUE(d.open()) << d.lastError().text().toStdString();
            schema = testenv::uniqueName("qvnames");
            exec("create schema " + schema);
        }
    }

    void TearDown() override
    {
        if (!schema.isEmpty()) {
            QSqlQuery q(db());
            q.exec("set client_min_messages = warning");
            q.exec("drop schema " + schema + " cascade");
        }
        QSqlDatabase::removeDatabase(conn);
    }

    QStringList schemaKey() const { return schema.isEmpty() ? QStringList() : QStringList{"Schema=" + schema}; }

    // Exports the typed table by the program: name -> value of every file.
    QMap<QString, QString> exportTable(const QString &typed, QString *log)
    {
        const QString out = dir + "/" + testenv::uniqueName("out"), logFile = dir + "/exp.log";
        QDir().mkpath(out);
        const QString task = dir + "/exp.elt";
        writeIni(task,
                 QStringList{"[Export]", "FromType=0", "Table=" + typed} + schemaKey()
                     + QStringList{"LobField=data", "NameType=0", "NameField=name", "ExtType=1", "Ext=bin",
                                   "UnloadFolder=" + out, "SubFolderCreateType=0"});
        QFile::remove(logFile);
        const RunResult r = runTask(logon(), task, logFile);
        *log = logLines(logFile).join('\n') + "\nexit " + QString::number(r.exitCode);
        QMap<QString, QString> files;
        const QMap<QString, QByteArray> tree = fileTree(out);
        for (auto it = tree.begin(); it != tree.end(); ++it)
            files.insert(it.key(), QString::fromUtf8(it.value()));
        return files;
    }

    // Imports two files into the typed table by the program.
    QString importInto(const QString &typed)
    {
        const QString in = dir + "/" + testenv::uniqueName("in"), logFile = dir + "/imp.log";
        writeFile(in + "/new1.bin", "new|1");
        writeFile(in + "/new2.bin", "new|2");
        const QString task = dir + "/imp.ilt";
        writeIni(task,
                 QStringList{"[Import]", "Table=" + typed} + schemaKey()
                     + QStringList{"LobField=data", "LoadFolder=" + in, "NameField=name", "IncludeNameExt=0",
                                   "ImportType=0", "ExtType=1", "Ext=bin"});
        QFile::remove(logFile);
        const RunResult r = runTask(logon(), task, logFile);
        return logLines(logFile).join('\n') + "\nexit " + QString::number(r.exitCode);
    }

    QByteArray merge(const QString &typed)
    {
        TVarnell *app = TQuorvane::Instance();
        auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
        EXPECT_NE(factory, nullptr);
        factory->SetDBType(QString::fromLatin1(GetParam().dbType));
        EXPECT_TRUE(factory->GetDBLogon()->LogonFromParams(logon()));
        const QString target = dir + "/" + testenv::uniqueName("merged") + ".bin";
        TLobMerger m(factory->GetConnection());
        m.SetSchema(schema);
        m.SetTable(typed);
        m.SetLobField("data");
        m.SetWhere("id > 0 order by id");
        m.SetTargetFile(target);
        EXPECT_TRUE(m.Execute()) << typed.toStdString();
        EXPECT_EQ(m.Status().ErrorCount, 0);
        return readFile(target);
    }

    // Each task names the typed table; meant is the table it must act on.
    void check(const QStringList &tables, const QString &typed, const QString &meant)
    {
        SCOPED_TRACE(("Table=" + typed + " means " + meant).toStdString());
        Contents before = contents(tables);
        const int rows = int(before[meant].size());

        QString log;
        QMap<QString, QString> expected;
        for (int id = 1; id <= rows; ++id)
            expected.insert(QStringLiteral("n%1.bin").arg(id), meant + u'|' + QString::number(id));
        EXPECT_EQ(exportTable(typed, &log), expected) << log.toStdString();
        EXPECT_TRUE(log.endsWith("exit 0")) << log.toStdString();

        QByteArray merged;
        for (int id = 1; id <= rows; ++id)
            merged += (meant + u'|' + QString::number(id)).toUtf8() + "\r\n";
        EXPECT_EQ(merge(typed), merged);

        log = importInto(typed);
        EXPECT_TRUE(log.endsWith("exit 0")) << log.toStdString();
        before[meant] << "new1=new|1"
                      << "new2=new|2";
        EXPECT_EQ(contents(tables), before) << log.toStdString();
        exec("delete from " + qualified(meant) + " where name like 'new%'");
    }
};

}

// A name the database lists is that table exactly; " t" is kept in a task
// file in the database's quotes (the file drops blanks at a value's ends).
TEST_P(TaskTableNames, EachNameActsOnItsOwnTable)
{
    makeTables(kTables);
    const QString blankFirst = sqlite() ? QStringLiteral("[ t]") : QStringLiteral("\" t\"");
    const QList<std::pair<QString, QString>> cases = {
        {"t", "t"}, {"[t]", "[t]"}, {"\"t\"", "\"t\""}, {blankFirst, " t"}};
    for (const auto &[typed, meant] : cases)
        check(kTables, typed, meant);
}

// A name that no table has exactly reads as it always did: blanks at its
// ends dropped, quotes of the dialect taken as quotes.
TEST_P(TaskTableNames, OtherNamesKeepTheirReading)
{
    makeTables({"t"});
    QList<std::pair<QString, QString>> cases = {{"\"t\"", "t"}};
    if (sqlite())
        cases << std::pair<QString, QString>{"[t]", "t"} << std::pair<QString, QString>{"`t`", "t"};
    for (const auto &[typed, meant] : cases)
        check({"t"}, typed, meant);
}

// A view has no rowids of its own: its values come from its select, not as
// empty files (SQLite once read each row's value by a rowid the view lacks).
TEST_P(TaskTableNames, AViewIsReadWhole)
{
    makeTables({"t"});
    exec("create view " + qualified("v t") + " as select * from " + qualified("t"));
    QString log;
    EXPECT_EQ(exportTable("v t", &log), (QMap<QString, QString>{{"n1.bin", "t|1"}, {"n2.bin", "t|2"}}))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("exit 0")) << log.toStdString();
    EXPECT_EQ(merge("v t"), QByteArray("t|1\r\nt|2\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Sources, TaskTableNames, ::testing::ValuesIn(testenv::backends({"SQLite", "PostgreSQL"})),
                         [](const auto &info) { return std::string(info.param.label); });
