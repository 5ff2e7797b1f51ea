// Update by name, run by task files through the built program on every kind
// this machine reaches: which rows each file changes, checked row by row from
// a separate connection (the DBF table exported by a second run), the rows no
// file belongs to included.
#include "blackbox/Backends.h"

#include <QDir>

using namespace blackbox;
using namespace cmdline;

namespace {

struct Target {
    testenv::Backend kind;
    QStringList logon;
    QString dir;
    QString database; // the SQLite file, the DBF folder
    bool Is(const char *label) const { return QLatin1String(kind.label) == QLatin1String(label); }
};

std::vector<Target> targets(const LimitedMariaDbUser &my)
{
    std::vector<Target> out;
    for (const testenv::Backend &k : testenv::kBackends) {
        Target t{k, {}, testenv::makeTempDir("upd"), {}};
        const QLatin1String label(k.label);
        if (label == QLatin1String("SQLite")) {
            t.database = t.dir + "/data.db";
            writeFile(t.database, {});
        } else if (label == QLatin1String("OdbcSqlite")) {
            t.database = testenv::serversDir() + "/odbc_sqlite.db";
        } else if (label == QLatin1String("DBF")) {
            t.database = t.dir + "/dbf";
            QDir().mkpath(t.database);
        }
        t.logon = testenv::cmdLogon(k, t.database, &my);
        out.push_back(t);
    }
    return out;
}

// A table (id, name, content) holding one row per name, each row's content
// "old <id>"; the name column of the type given, else the kind's text type.
QString makeTable(const Target &t, const QStringList &names, const QString &nameType = QString())
{
    const QString table = testenv::uniqueName("qvupd");
    QStringList sql{QStringLiteral("create table %1 (id %2, name %3, content %4);")
                        .arg(table, QString::fromLatin1(t.kind.intType),
                             nameType.isEmpty() ? QString::fromLatin1(t.kind.nameType) : nameType,
                             QString::fromLatin1(t.kind.blobType))};
    for (int i = 0; i < names.size(); ++i)
        sql << QStringLiteral("insert into %1 (id, name, content) values (%2, '%3', 'old %2');")
                   .arg(table)
                   .arg(i + 1)
                   .arg(names.at(i));
    const RunResult r = runSql(t.logon, t.dir, sql.join('\n'), t.dir + "/create.log");
    EXPECT_EQ(r.exitCode, 0) << logLines(t.dir + "/create.log").join('\n').toStdString();
    return table;
}

// id -> content of every row of the table.
QMap<int, QByteArray> contents(const Target &t, const QString &table)
{
    QMap<int, QByteArray> out;
    if (t.Is("DBF")) {
        const QString folder = testenv::makeTempDir("dbfout");
        const QString task = t.dir + "/" + testenv::uniqueName("exp") + ".elt", log = t.dir + "/export.log";
        writeIni(task,
                 {"[Export]", "FromType=1", "Query=select content, id from " + table, "LobField=content", "NameType=0",
                  "NameField=id", "ExtType=1", "Ext=bin", "UnloadFolder=" + folder});
        const RunResult r = runTask(t.logon, task, log);
        EXPECT_EQ(r.exitCode, 0) << logLines(log).join('\n').toStdString();
        const QMap<QString, QByteArray> files = fileTree(folder);
        for (auto it = files.begin(); it != files.end(); ++it)
            out.insert(QFileInfo(it.key()).completeBaseName().toInt(), it.value());
        return out;
    }
    const bool sqlite = t.Is("SQLite") || t.Is("OdbcSqlite");
    QSqlDatabase c = sqlite ? QSqlDatabase::addDatabase("QSQLITE", testenv::uniqueName("chk"))
                            : testenv::checkDatabase(t.kind, testenv::uniqueName("chk"));
    if (sqlite)
        c.setDatabaseName(t.database);
    EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
    QSqlQuery q(c);
    EXPECT_TRUE(q.exec("select id, content from " + table)) << q.lastError().text().toStdString();
    while (q.next())
        out.insert(q.value(0).toInt(), q.value(1).isNull() ? QByteArray("NULL") : q.value(1).toByteArray());
    return out;
}

// What the table holds when no file changed it.
QMap<int, QByteArray> untouched(int rows)
{
    QMap<int, QByteArray> out;
    for (int id = 1; id <= rows; ++id)
        out.insert(id, "old " + QByteArray::number(id));
    return out;
}

struct TaskRun {
    int exitCode;
    QStringList lines;
    std::string Text() const { return lines.join('\n').toStdString(); }
};

TaskRun updateTask(const Target &t, const QString &table, const QString &folder, const QStringList &keys)
{
    const QString task = t.dir + "/" + testenv::uniqueName("imp") + ".ilt";
    const QString log = t.dir + "/" + testenv::uniqueName("log") + ".log";
    writeIni(task,
             QStringList{"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + folder, "ImportType=1"}
                 + keys);
    const RunResult r = runTask(t.logon, task, log);
    return {r.exitCode, logLines(log)};
}

}

// A name column written in double quotes is that column on every kind, or
// refused; never a text that equals one file's name in every row (SQLite and
// MariaDB read a double-quoted word as a string where no column has that
// name: one file was written into every row, the others into none).
TEST(ImportUpdate, AQuotedOrMistypedNameColumnNeverMatchesEveryRow)
{
    const LimitedMariaDbUser my;
    for (const Target &t : targets(my)) {
        SCOPED_TRACE(t.kind.title);
        const QString files = t.dir + "/files";
        writeFile(files + "/a.bin", "new a");
        for (const char *name : {"name", "nme", "na me"})
            writeFile(files + "/" + name + ".bin", QByteArray("every row? ") + name);
        const QString table = makeTable(t, {"a", "b"});
        struct Case {
            const char *nameField;
            bool isTheColumn; // names the column where the kind's syntax takes double quotes
        };
        for (const Case &c : {Case{"\"name\"", true}, Case{"\"nme\"", false}, Case{"na me", false}}) {
            SCOPED_TRACE(c.nameField);
            const TaskRun r = updateTask(t, table, files, {QStringLiteral("NameField=") + c.nameField});
            QMap<int, QByteArray> expected = untouched(2);
            // Grave accents are MariaDB's quotes; its native client reads "name" as a name with quotes.
            if (c.isTheColumn && !t.Is("MariaDB")) {
                EXPECT_EQ(r.exitCode, 0) << r.Text();
                expected[1] = "new a";
            } else {
                EXPECT_EQ(r.exitCode, 1) << r.Text();
                // The server's message names the column.
                EXPECT_FALSE(r.lines.filter(QString::fromUtf8(c.nameField).remove('"')).isEmpty()) << r.Text();
            }
            EXPECT_EQ(contents(t, table), expected);
            runSql(t.logon, t.dir,
                   QStringLiteral(
                       "update %1 set content = 'old 1' where id = 1;\nupdate %1 set content = 'old 2' where id = 2;")
                       .arg(table),
                   t.dir + "/reset.log");
        }
        if (!t.Is("DBF"))
            runSql(t.logon, t.dir, "drop table " + table, t.dir + "/drop.log");
    }
}
