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

// Runs an update task; keys given replace the defaults of the same name.
TaskRun updateTask(const Target &t, const QString &table, const QString &folder, const QStringList &keys)
{
    const QString task = t.dir + "/" + testenv::uniqueName("imp") + ".ilt";
    const QString log = t.dir + "/" + testenv::uniqueName("log") + ".log";
    QStringList lines{"[Import]"};
    for (const QString &key : QStringList{"Table=" + table, "LobField=content", "LoadFolder=" + folder, "ImportType=1"})
        if (keys.filter(QRegularExpression("^" + key.section('=', 0, 0) + "=")).isEmpty())
            lines << key;
    writeIni(task, lines + keys);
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

// Each row takes at most one file of a run and each file at most one row: a
// name held by two rows changes neither, and a second file of the same name
// (another extension, another sub-folder, a number written with leading
// zeros) fails naming the first instead of replacing what it stored. A name
// with no row is processed and changes nothing.
TEST(ImportUpdate, EachRowTakesOneFileAndEachFileOneRow)
{
    const LimitedMariaDbUser my;
    for (const Target &t : targets(my)) {
        SCOPED_TRACE(t.kind.title);
        const QString files = t.dir + "/files";
        writeFile(files + "/a.bin", "new a");
        writeFile(files + "/c.bin", "c1");
        writeFile(files + "/c.txt", "c2");
        writeFile(files + "/none.bin", "no row");
        writeFile(files + "/s1/b.bin", "b1");
        writeFile(files + "/s2/b.bin", "b2");
        const QString table = makeTable(t, {"a", "a", "b", "c", "keep"});
        TaskRun r = updateTask(t, table, files, {"NameField=name", "IncludeSubFolder=1"});
        EXPECT_EQ(r.exitCode, 2) << r.Text();
        ASSERT_EQ(r.lines.size(), 8) << r.Text();
        EXPECT_EQ(r.lines.at(1), files + "/a.bin");
        EXPECT_EQ(r.lines.at(2), "The name \"a\" selects 2 rows: a file updates one row, so none of them is changed.");
        EXPECT_EQ(r.lines.at(3), files + "/c.txt");
        EXPECT_EQ(r.lines.at(4),
                  "The name \"c\" was already used by the file \"" + files
                      + "/c.bin\" earlier in this run: both would update the same row, so this file "
                        "is not stored.");
        EXPECT_EQ(r.lines.at(5), files + "/s2/b.bin");
        EXPECT_TRUE(r.lines.at(6).contains("\"" + files + "/s1/b.bin\"")) << r.Text();
        EXPECT_TRUE(isSummary(r.lines.at(7), 3, 3)) << r.Text();
        QMap<int, QByteArray> expected = untouched(5);
        expected[3] = "b1";
        expected[4] = "c1";
        EXPECT_EQ(contents(t, table), expected);

        // A number column: 007, 7 and 0_7 are one key.
        const QString numbers = t.dir + "/numbers";
        writeFile(numbers + "/007.bin", "seven");
        writeFile(numbers + "/0_7.bin", "seven again");
        writeFile(numbers + "/7.bin", "seven once more");
        writeFile(numbers + "/8.bin", "eight");
        const QString numbered = makeTable(t, {"7", "8", "9"}, QString::fromLatin1(t.kind.intType));
        r = updateTask(t, numbered, numbers, {"NameField=name"});
        EXPECT_EQ(r.exitCode, 2) << r.Text();
        EXPECT_EQ(r.lines.filter("was already used by the file \"" + numbers + "/007.bin\"").size(), 2) << r.Text();
        EXPECT_TRUE(!r.lines.isEmpty() && isSummary(r.lines.last(), 2, 2)) << r.Text();
        expected = untouched(3);
        expected[1] = "seven";
        expected[2] = "eight";
        EXPECT_EQ(contents(t, numbered), expected);
        if (!t.Is("DBF"))
            runSql(t.logon, t.dir, "drop table " + table + ";\ndrop table " + numbered + ";", t.dir + "/drop.log");
    }
}

// Names that differ only in case or trailing blanks are one name where the
// column compares them so (MariaDB's usual collations, PostgreSQL's char(n),
// SQLite's NOCASE): the second file fails naming the first, and where the
// column tells them apart each goes to its own row.
TEST(ImportUpdate, NamesTheColumnTakesAsEqualAreOneName)
{
    const LimitedMariaDbUser my;
    struct Case {
        const char *label;
        const char *nameType;
        QStringList rows;
        QMap<int, QByteArray> stored; // the rows a file changed
        QStringList failed;           // "<file>|<the earlier file>"
    };
    const Case cases[] = {
        {"MariaDB", "varchar(40)", {"report", "c"}, {{1, "R1"}, {2, "C1"}}, {"c.bin|c .bin", "report.bin|Report.bin"}},
        {"OdbcMariaDB",
         "varchar(40)",
         {"report", "c"},
         {{1, "R1"}, {2, "C1"}},
         {"c.bin|c .bin", "report.bin|Report.bin"}},
        {"PostgreSQL", "char(10)", {"report", "c", "Report"}, {{1, "R2"}, {2, "C1"}, {3, "R1"}}, {"c.bin|c .bin"}},
        {"OdbcPostgres", "char(10)", {"report", "c", "Report"}, {{1, "R2"}, {2, "C1"}, {3, "R1"}}, {"c.bin|c .bin"}},
        {"SQLite", "varchar(40) collate nocase", {"report", "c"}, {{1, "R1"}, {2, "C2"}}, {"report.bin|Report.bin"}},
        {"OdbcSqlite",
         "varchar(40) collate nocase",
         {"report", "c"},
         {{1, "R1"}, {2, "C2"}},
         {"report.bin|Report.bin"}},
    };
    std::vector<Target> all = targets(my);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const auto t = std::find_if(all.begin(), all.end(), [&c](const Target &x) { return x.Is(c.label); });
        ASSERT_NE(t, all.end());
        const QString files = t->dir + "/loose";
        writeFile(files + "/Report.bin", "R1");
        writeFile(files + "/c .bin", "C1");
        writeFile(files + "/c.bin", "C2");
        writeFile(files + "/report.bin", "R2");
        const QString table = makeTable(*t, c.rows, QString::fromLatin1(c.nameType));
        const TaskRun r = updateTask(*t, table, files, {"NameField=name"});
        EXPECT_EQ(r.exitCode, 2) << r.Text();
        ASSERT_EQ(r.lines.size(), 2 + 2 * c.failed.size()) << r.Text();
        for (qsizetype i = 0; i < c.failed.size(); ++i) {
            const QStringList pair = c.failed.at(i).split('|');
            EXPECT_EQ(r.lines.at(1 + 2 * i), files + "/" + pair.at(0));
            EXPECT_TRUE(r.lines.at(2 + 2 * i).contains("of the file \"" + files + "/" + pair.at(1) + "\" earlier"))
                << r.Text();
        }
        EXPECT_TRUE(isSummary(r.lines.last(), 4 - int(c.failed.size()), int(c.failed.size()))) << r.Text();
        QMap<int, QByteArray> expected = untouched(int(c.rows.size()));
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            expected[it.key()] = it.value();
        EXPECT_EQ(contents(*t, table), expected);
        runSql(t->logon, t->dir, "drop table " + table, t->dir + "/drop.log");
    }
}

// The folder column and the LOB column must be other columns than the one
// that finds the row. Another spelling of the name column is the name column
// where the database ignores case in names (no folder is stored, the name
// stays); the LOB column named as the name or folder column is refused before
// any file. Before, the row's name was replaced by the folder's path or the
// file, or the LOB column took the path instead of the file.
TEST(ImportUpdate, TheColumnThatFindsTheRowKeepsItsName)
{
    const LimitedMariaDbUser my;
    for (const Target &t : targets(my)) {
        SCOPED_TRACE(t.kind.title);
        const QString files = t.dir + "/files", again = t.dir + "/again";
        writeFile(files + "/a.bin", "new a");
        writeFile(again + "/a.bin", "again");
        const bool dbf = t.Is("DBF"), pg = t.Is("PostgreSQL");
        struct Case {
            QStringList keys;
            bool stored; // else refused before any file
            const char *message;
        };
        const Case cases[] = {
            // Native PostgreSQL keeps the case of quoted names: "NAME" is no column there.
            {{"NameField=name", "FolderField=NAME"}, !pg, pg ? "NAME" : ""},
            {{"NameField=name", "FolderField=Content"}, false, pg ? "Content" : "are one column"},
            {{"NameField=name", "FolderField=content"}, false, "are one column"},
            {{"NameField=name", "LobField=name"}, false, "are one column"},
            {{"NameField=name", "LobField=NAME"}, false, pg ? "NAME" : "are one column"},
        };
        // The name column of the kind's LOB text type, so that it could take a file.
        const QString table = makeTable(t, {"a", "b"}, dbf ? QString() : QString::fromLatin1(t.kind.clobType));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.keys.join(' ').toStdString());
            TaskRun r = updateTask(t, table, files, c.keys);
            QMap<int, QByteArray> expected = untouched(2);
            if (c.stored) {
                EXPECT_EQ(r.exitCode, 0) << r.Text();
                expected[1] = "new a";
            } else {
                EXPECT_EQ(r.exitCode, 1) << r.Text();
                EXPECT_FALSE(r.lines.filter(c.message).isEmpty()) << r.Text();
            }
            EXPECT_EQ(contents(t, table), expected);
            // The row is still found by its name.
            r = updateTask(t, table, again, {"NameField=name"});
            EXPECT_EQ(r.exitCode, 0) << r.Text();
            expected[1] = "again";
            EXPECT_EQ(contents(t, table), expected);
            runSql(t.logon, t.dir,
                   QStringLiteral("update %1 set name = 'a', content = 'old 1' where id = 1;").arg(table),
                   t.dir + "/reset.log");
        }
        if (!dbf)
            runSql(t.logon, t.dir, "drop table " + table, t.dir + "/drop.log");
    }
}

// A folder column the table lacks stops the run before the first file, in
// either mode, on every kind (through ODBC the statement is checked only when
// it first runs: each file failed alone with the same message).
TEST(ImportUpdate, AMissingFolderColumnStopsTheRunBeforeAnyFile)
{
    const LimitedMariaDbUser my;
    for (const Target &t : targets(my)) {
        SCOPED_TRACE(t.kind.title);
        const QString files = t.dir + "/files";
        writeFile(files + "/a.bin", "new a");
        writeFile(files + "/c.bin", "new c");
        const QString table = makeTable(t, {"a", "b"});
        for (const char *mode : {"ImportType=0", "ImportType=1"}) {
            SCOPED_TRACE(mode);
            const TaskRun r = updateTask(t, table, files, {"NameField=name", "FolderField=nosuch", mode});
            EXPECT_EQ(r.exitCode, 1) << r.Text();
            EXPECT_EQ(r.lines.filter(files).size(), 0) << r.Text();
            EXPECT_FALSE(r.lines.filter("nosuch").isEmpty()) << r.Text();
            EXPECT_EQ(contents(t, table), untouched(2));
        }
        if (!t.Is("DBF"))
            runSql(t.logon, t.dir, "drop table " + table, t.dir + "/drop.log");
    }
}
