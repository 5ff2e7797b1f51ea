// Which files a DBF table writes: its own memo file (the one its version byte
// names, in its own name), never a case twin's or a stale one of the other
// layout; DROP TABLE deletes only its own files.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using dbf::Format;
using dbftest::Conn;

namespace {

QString fileIn(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

// Table t (NAME, M) of the layout with one row "r1" whose memo is memo;
// returns the folder holding t.dbf and its memo file.
QString tableFolder(Format format, const QString &memo)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfmf"));
    Conn c(dir, format);
    c.exec(QStringLiteral("create table t (NAME Varchar(20), M Memo)"));
    c.exec(QStringLiteral("insert into t values ('r1', ?)"), {memo});
    return dir;
}

// Copies t.dbf and its memo file (extension memoExt) of a new table into
// dir as <base>.<dbfExt> and <base>.<memoExt as given>.
void placeTable(const QString &dir, Format format, const QString &memo, const QString &dbfName, const QString &memoName)
{
    const QString from = tableFolder(format, memo);
    const bool fox = format == Format::FoxPro2 || format == Format::VisualFoxPro;
    ASSERT_TRUE(QFile::copy(fileIn(from, QStringLiteral("t.dbf")), fileIn(dir, dbfName)));
    if (memoName.isEmpty())
        return;
    ASSERT_TRUE(
        QFile::copy(fileIn(from, fox ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt")), fileIn(dir, memoName)));
}

QMap<QString, QByteArray> filesOf(const QString &dir)
{
    return testenv::fileTree(dir);
}

}

// The memo file a table opens, by layout and by what lies beside it.
TEST(DbfMemoFiles, TheMemoFileFollowsTheVersionByteAndTheExactName)
{
    struct Table {
        Format format;
        const char *dbf;
        const char *memo; // as placed; nullptr: none
    };
    struct Case {
        const char *what;
        QList<Table> tables;
        const char *open;
        const char *expected; // empty: missing
    };
    const QList<Case> cases = {
        {"a case twin of a dBase table keeps its own .dbt",
         {{Format::FoxPro2, "docs.dbf", "docs.fpt"}, {Format::DBase4, "DOCS.DBF", "DOCS.DBT"}},
         "DOCS.DBF",
         "DOCS.DBT"},
        {"the other twin keeps its .fpt",
         {{Format::FoxPro2, "docs.dbf", "docs.fpt"}, {Format::DBase4, "DOCS.DBF", "DOCS.DBT"}},
         "docs.dbf",
         "docs.fpt"},
        {"a FoxPro twin without its own memo file does not take the other's",
         {{Format::FoxPro2, "docs.dbf", "docs.fpt"}, {Format::FoxPro2, "DOCS.DBF", nullptr}},
         "DOCS.DBF",
         ""},
        {"a stale .fpt beside a dBase IV table",
         {{Format::DBase4, "t.dbf", "t.dbt"}, {Format::FoxPro2, "x.dbf", "t.fpt"}},
         "t.dbf",
         "t.dbt"},
        {"a stale .fpt beside a dBase III table",
         {{Format::DBase3, "t.dbf", "t.dbt"}, {Format::FoxPro2, "x.dbf", "t.fpt"}},
         "t.dbf",
         "t.dbt"},
        {"a stale .dbt beside a Visual FoxPro table",
         {{Format::VisualFoxPro, "t.dbf", "t.fpt"}, {Format::DBase4, "x.dbf", "t.dbt"}},
         "t.dbf",
         "t.fpt"},
        {"a dBase table with only an .fpt",
         {{Format::DBase4, "t.dbf", nullptr}, {Format::FoxPro2, "x.dbf", "t.fpt"}},
         "t.dbf",
         ""},
        {"a copy from a folder that ignores case", {{Format::FoxPro2, "Docs.dbf", "DOCS.FPT"}}, "Docs.dbf", "DOCS.FPT"},
        {"upper-case names", {{Format::DBase4, "T.DBF", "T.DBT"}}, "T.DBF", "T.DBT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfmf"));
        for (const Table &t : c.tables)
            placeTable(dir, t.format, QStringLiteral("memo of ") + QLatin1String(t.dbf), QLatin1String(t.dbf),
                       t.memo ? QLatin1String(t.memo) : QString());
        const auto table = dbf::DbfTable::open(fileIn(dir, QLatin1String(c.open)));
        const QString expected = *c.expected ? fileIn(dir, QLatin1String(c.expected)) : QString();
        EXPECT_EQ(table->memoPath(), expected);
    }
}

// Case twins in one folder (as a Linux folder can hold them): writes and
// DROP TABLE through the engine touch only the table's own files; the other
// pair stays byte for byte.
TEST(DbfMemoFiles, CaseTwinsKeepTheirFilesApart)
{
    for (const bool foxTwin : {false, true}) {
        SCOPED_TRACE(foxTwin ? "two FoxPro tables" : "FoxPro and dBase");
        const QString dir = testenv::makeTempDir(QStringLiteral("dbftwin"));
        placeTable(dir, Format::FoxPro2, QStringLiteral("lower"), QStringLiteral("docs.dbf"),
                   QStringLiteral("docs.fpt"));
        placeTable(dir, foxTwin ? Format::FoxPro2 : Format::DBase4, QStringLiteral("UPPER"), QStringLiteral("DOCS.DBF"),
                   foxTwin ? QString() : QStringLiteral("DOCS.DBT"));
        const QMap<QString, QByteArray> before = filesOf(dir);
        Conn c(dir, Format::DBase4);
        // The folder shows one of them as "docs"; the other is named as skipped.
        const QStringList skipped = dbf::DbfEngine::skippedFiles(c.db());
        ASSERT_EQ(skipped.size(), 1);
        const bool lowerShown = skipped.first().startsWith(QLatin1String("DOCS.DBF:"));
        const QStringList own = lowerShown ? QStringList{QStringLiteral("docs.dbf"), QStringLiteral("docs.fpt")}
                                           : QStringList{QStringLiteral("DOCS.DBF"), QStringLiteral("DOCS.DBT")};

        const QString error = testenv::errorOf(
            [&] { c.exec(QStringLiteral("update docs set M = 'a new value, longer than the old one'")); });
        QMap<QString, QByteArray> after = filesOf(dir);
        if (!lowerShown && foxTwin) {
            // Its own memo file is missing: refused, nothing changed.
            EXPECT_TRUE(error.contains(QLatin1String("DOCS.FPT")) && error.contains(QLatin1String("missing")))
                << error.toStdString();
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(c.scalar(QStringLiteral("select M from docs")).toString(),
                      QStringLiteral("a new value, longer than the old one"));
        }
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!own.contains(it.key())) {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }

        c.exec(QStringLiteral("drop table docs"));
        after = filesOf(dir);
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (own.contains(it.key())) {
                EXPECT_FALSE(after.contains(it.key())) << it.key().toStdString();
            } else {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
}

// A dBase table with a stale .fpt beside its .dbt: the new value goes into
// the .dbt, which dBase readers use; the .fpt stays as it was.
TEST(DbfMemoFiles, StaleMemoFileOfTheOtherLayoutIsLeftAlone)
{
    const QString dir = tableFolder(Format::DBase4, QStringLiteral("old value"));
    const QByteArray stale = "a stale FoxPro memo file, not a table's";
    testenv::writeFile(fileIn(dir, QStringLiteral("t.fpt")), stale);
    {
        Conn c(dir, Format::DBase4);
        c.exec(QStringLiteral("update t set M = 'new value' where NAME = 'r1'"));
    }
    EXPECT_EQ(testenv::readFile(fileIn(dir, QStringLiteral("t.fpt"))), stale);
    EXPECT_TRUE(testenv::readFile(fileIn(dir, QStringLiteral("t.dbt"))).contains("new value"));
    Conn c(dir, Format::DBase4);
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t")).toString(), QStringLiteral("new value"));
}

// A table whose own memo file is missing refuses memo writes, naming the
// file it lacks; other columns are written, and both files stay otherwise.
TEST(DbfMemoFiles, MissingOwnMemoFileRefusesMemoWrites)
{
    const QString dir = tableFolder(Format::DBase4, QStringLiteral("old"));
    ASSERT_TRUE(QFile::rename(fileIn(dir, QStringLiteral("t.dbt")), fileIn(dir, QStringLiteral("t.fpt"))));
    const QMap<QString, QByteArray> before = filesOf(dir);
    Conn c(dir, Format::DBase4);
    for (const char *sql : {"update t set M = 'new'", "insert into t values ('r2', 'new')"}) {
        SCOPED_TRACE(sql);
        const QString error = testenv::errorOf([&] { c.exec(QLatin1String(sql)); });
        EXPECT_TRUE(error.contains(QLatin1String("t.dbt")) && error.contains(QLatin1String("missing")))
            << error.toStdString();
        EXPECT_EQ(filesOf(dir), before);
    }
    c.exec(QStringLiteral("update t set NAME = 'renamed'"));
    EXPECT_EQ(c.scalar(QStringLiteral("select NAME from t")).toString(), QStringLiteral("renamed"));
    EXPECT_EQ(testenv::readFile(fileIn(dir, QStringLiteral("t.fpt"))), before.value(QStringLiteral("t.fpt")));
}
