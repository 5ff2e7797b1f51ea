// How an export run names its files, seen from outside: rows whose names
// come out the same never replace each other's files in one run (the later
// row fails, naming the file and the row that wrote it); an extension is
// cleaned as the name is, and an empty one adds no dot; a target folder that
// cannot be used stops the run before the first row with one line.
#include "blackbox/Backends.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {

struct Row {
    QVariant name, ext;
    QByteArray value;
};

// t(id, name, ext, data) in a new SQLite file of dir, rows numbered from 1.
QString MakeDatabase(const QString &dir, const QList<Row> &rows)
{
    const QString db = dir + "/data.db", conn = testenv::uniqueName("c");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", conn);
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec("create table t (id integer primary key, name varchar(20), ext varchar(20), data blob)"));
        q.prepare("insert into t (name, ext, data) values (?, ?, ?)");
        for (const Row &r : rows) {
            q.addBindValue(r.name);
            q.addBindValue(r.ext);
            q.addBindValue(r.value);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return db;
}

// An export of t by name in id order; keys override the defaults.
QString MakeTask(const QString &dir, const QString &db, const QString &folder, const QMap<QString, QString> &keys)
{
    return writeTask(dir, "exp", "elt", {"[SourceDB]", "DBType=SQLite", "Database=" + db}, "Export",
                     {{"FromType", "0"},
                      {"Table", "t"},
                      {"Where", "1=1 order by id"},
                      {"LobField", "data"},
                      {"NameType", "0"},
                      {"NameField", "name"},
                      {"ExtType", "1"},
                      {"Ext", "bin"},
                      {"UnloadFolder", folder}},
                     keys);
}

const QVariant Null = QVariant(QMetaType(QMetaType::QString));

}

TEST(ExportNames, ALaterRowNeverReplacesAFileOfTheSameRun)
{
    const QString dir = testenv::makeTempDir("dupnames"), out = dir + "/out", log = dir + "/run.log";
    const QList<Row> rows = {{"a?b", {}, "1"}, {"a:b", {}, "2"}, {"a_b", {}, "3"}, {"dup", {}, "4"},
                             {"dup", {}, "5"}, {Null, {}, "6"},  {"", {}, "7"},    {"older", {}, "8"}};
    const QString task = MakeTask(dir, MakeDatabase(dir, rows), out, {});
    QDir().mkpath(out);
    writeFile(out + "/older.bin", "a file from before the run");

    const RunResult r = runTask({}, task, log);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 2) << shown;
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(isSummary(lines.last(), 4, 4)) << shown;
    EXPECT_EQ(fileTree(out),
              (QMap<QString, QByteArray>{{"a_b.bin", "1"}, {"dup.bin", "4"}, {".bin", "6"}, {"older.bin", "8"}}));
    const struct {
        int serial, first;
        const char *file;
    } failed[] = {{2, 1, "a_b.bin"}, {3, 1, "a_b.bin"}, {5, 4, "dup.bin"}, {7, 6, ".bin"}};
    for (const auto &f : failed) {
        const qsizetype at = lines.indexOf(QString("Serial: %1").arg(f.serial));
        ASSERT_GE(at, 0) << f.serial << "\n" << shown;
        const QString message = lines.value(at + 1);
        EXPECT_TRUE(message.contains("\"" + out + "/" + f.file + "\"")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString("serial %1 ").arg(f.first))) << message.toStdString();
    }
}

// Two spellings of one file are one file: through a sub-folder that is a link
// to another one (as on a file system that ignores case, where Report and
// report meet), the later row fails instead of replacing the earlier file.
TEST(ExportNames, ARowReachingAnEarlierFileByAnotherPathDoesNotReplaceIt)
{
    const QString dir = testenv::makeTempDir("samefile"), out = dir + "/out", log = dir + "/run.log";
    // The ext column gives each row's sub-folder.
    const QString db =
        MakeDatabase(dir, {{"a", "x", "1"}, {"a", "linked", "2"}, {"a", "y", "3"}, {"b", "linked", "4"}});
    QDir().mkpath(out + "/x");
    ASSERT_TRUE(QFile::link("x", out + "/linked"));

    const RunResult r = runTask({}, MakeTask(dir, db, out, {{"SubFolderCreateType", "2"}, {"SubField", "ext"}}), log);
    const QStringList lines = logLines(log);
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_TRUE(isSummary(lines.value(lines.size() - 1), 3, 1)) << shown;
    EXPECT_EQ(readFile(out + "/x/a.bin"), "1");
    EXPECT_EQ(readFile(out + "/y/a.bin"), "3");
    EXPECT_EQ(readFile(out + "/x/b.bin"), "4");
    const qsizetype at = lines.indexOf("Serial: 2");
    ASSERT_GE(at, 0) << shown;
    EXPECT_TRUE(lines.value(at + 1).contains("serial 1 ")) << shown;
}

// Exported into the database's own folder, a row named like the database
// fails instead of replacing it; the other rows are written.
TEST(ExportNames, ARowNamedLikeTheDatabaseDoesNotReplaceIt)
{
    const QString dir = testenv::makeTempDir("dbname"), log = dir + "/run.log";
    const QString db = MakeDatabase(dir, {{"data", "db", "1"}, {"other", "db", "2"}, {"data", "db-wal", "3"}});
    const QByteArray before = readFile(db);
    const RunResult r =
        runTask({}, MakeTask(dir, db, dir, {{"ExtType", "0"}, {"ExtField", "ext"}, {"Where", "1=1 order by id"}}), log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 2) << lines.join('\n').toStdString();
    EXPECT_EQ(readFile(db), before);
    EXPECT_EQ(readFile(dir + "/other.db"), "2");
    EXPECT_FALSE(QFileInfo::exists(db + "-wal"));
    for (const char *file : {"data.db", "data.db-wal"})
        EXPECT_EQ(lines.filter("The file \"" + dir + "/" + file + "\" is a file of the database being read").size(), 1)
            << file << "\n"
            << lines.join('\n').toStdString();
}

// A file of the export folder that is the database under another name (a
// hard link) is not replaced by a row named like it either.
TEST(ExportNames, ARowNamedLikeAHardLinkToTheDatabaseDoesNotReplaceIt)
{
    const QString dir = testenv::makeTempDir("dblink"), out = dir + "/out", log = dir + "/run.log";
    const QString db = MakeDatabase(dir, {{"copy", "x", "1"}, {"other", "x", "2"}});
    QDir().mkpath(out);
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(out + "/copy.bin").constData()), 0);
    const QByteArray before = readFile(db);
    const RunResult r = runTask({}, MakeTask(dir, db, out, {}), log);
    const QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 2) << lines.join('\n').toStdString();
    EXPECT_EQ(readFile(db), before);
    EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"copy.bin", before}, {"other.bin", "2"}}));
    EXPECT_EQ(lines.filter("The file \"" + out + "/copy.bin\" is a file of the database being read").size(), 1)
        << lines.join('\n').toStdString();
}

TEST(ExportNames, TheExtensionIsCleanedAsTheNameAndAnEmptyOneAddsNoDot)
{
    const struct {
        QVariant ext;
        const char *file;
    } cases[] = {
        {"t\nx", "n1.tx"}, {"\r\n\"pdf\"", "n2.pdf"}, {"", "n3"}, {Null, "n4"}, {".", "n5"}, {".PDF", "n6.PDF"},
    };
    const QString dir = testenv::makeTempDir("extnames"), out = dir + "/out";
    QList<Row> rows;
    QMap<QString, QByteArray> expected;
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QString("n%1").arg(++n);
        rows << Row{name, c.ext, name.toUtf8()};
        expected[c.file] = name.toUtf8();
    }
    const QString db = MakeDatabase(dir, rows);
    QDir().mkpath(out);
    const RunResult r = runTask({}, MakeTask(dir, db, out, {{"ExtType", "0"}, {"ExtField", "ext"}}), dir + "/1.log");
    EXPECT_EQ(r.exitCode, 0) << logLines(dir + "/1.log").join('\n').toStdString();
    EXPECT_EQ(fileTree(out), expected);

    // A fixed extension left empty: the names alone.
    const QString plain = dir + "/plain";
    QDir().mkpath(plain);
    EXPECT_EQ(runTask({}, MakeTask(dir, db, plain, {{"Ext", ""}}), dir + "/2.log").exitCode, 0);
    EXPECT_EQ(fileTree(plain).keys(), (QStringList{"n1", "n2", "n3", "n4", "n5", "n6"}));
}

TEST(ExportNames, AFolderThatCannotBeUsedStopsTheRunWithOneLine)
{
    const QString dir = testenv::makeTempDir("nofolder");
    const QString db = MakeDatabase(dir, {{"a", {}, "1"}, {"b", {}, "2"}, {"c", {}, "3"}});
    writeFile(dir + "/afile", "not a folder");
    const struct {
        const char *what;
        QString folder;
        const char *subFolders;
        int exitCode;
        const char *words; // of the one line
    } cases[] = {
        {"a missing folder", dir + "/missing", "0", 1, "does not exist"},
        {"a file", dir + "/afile", "0", 1, "is not a folder"},
        {"a missing folder with numbered sub-folders", dir + "/made1", "1", 0, nullptr},
        {"a missing folder with sub-folders by a column", dir + "/made2/deep", "2", 0, nullptr},
        {"a folder below a file", dir + "/afile/sub", "1", 1, "can not be created"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
        const QString task = MakeTask(
            dir, db, c.folder, {{"SubFolderCreateType", c.subFolders}, {"SubCount", "10"}, {"SubField", "name"}});
        const RunResult r = runTask({}, task, log);
        const QStringList lines = logLines(log);
        const std::string shown = lines.join('\n').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << shown;
        if (c.words) {
            ASSERT_EQ(lines.size(), 2) << "the task's line, then one line:\n" << shown;
            EXPECT_TRUE(lines[1].contains("\"" + c.folder + "\"") && lines[1].contains(c.words)) << shown;
            EXPECT_FALSE(QFileInfo::exists(c.folder) && QFileInfo(c.folder).isDir()) << shown;
        } else {
            EXPECT_TRUE(isSummary(lines.value(lines.size() - 1), 3)) << shown;
            EXPECT_EQ(fileTree(c.folder).size(), 3);
        }
    }
}
