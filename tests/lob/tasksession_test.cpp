/*
 * Tests the import and export task sessions, which read and write one INI section ([Import] or
 * [Export]) of a task file while keeping the file's other sections and comments. They also check
 * change tracking against the last load or save, the recent-file lists kept in the registry store,
 * and the one-line form in which multi-line SQL is saved. Each test works in its own temporary
 * folder. The recent lists are shared state across tests, so the tests that check them clear them
 * first.
 */
#include "db/UDBHelper.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobImportSession.h"
#include "platform/Exceptions.h"
#include "platform/UMruList.h"
#include "platform/URegistry.h"
#include "platform/URttiUtil.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/UnwritableConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using testenv::readFile;
using testenv::writeFile;

// A task file as a user or an older version left it: CR LF, logon sections
// around the task's section, keys in another order and case.
const QByteArray kHandWrittenIlt = "; made by hand\r\n"
                                   "[SourceDB]\r\n"
                                   "DBType=PostgreSQL\r\n"
                                   "Server=127.0.0.1\r\n"
                                   "\r\n"
                                   "[import]\r\n"
                                   "table=docs\r\n"
                                   "Schema=public\r\n"
                                   "LobField = content \r\n"
                                   "LoadFolder=/data/in box\r\n"
                                   "IncludeSubFolder=1\r\n"
                                   "NameField=name\r\n"
                                   "HasFolderField=1\r\n"
                                   "FolderField=folder\r\n"
                                   "IncludeNameExt=0\r\n"
                                   "ImportType=1\r\n"
                                   "ExtType=1\r\n"
                                   "Ext=.jpg\r\n"
                                   "Unknown=kept\r\n"
                                   "\r\n"
                                   "[TargetDB]\r\n"
                                   "DBType=SQLite\r\n";

}

// Section and key names match in any case ("[import]", "table="), and blanks around a value are
// dropped ("LobField = content " gives "content") while inner blanks stay ("/data/in box"). The
// unknown key and the logon sections are ignored, and a fresh load counts as unchanged.
TEST(LobImportSession, LoadsAHandWrittenFile)
{
    const QString path = testenv::makeTempDir() + QStringLiteral("/task.ilt");
    writeFile(path, kHandWrittenIlt);
    TLobImportSession task;
    task.LoadFromFile(path);
    EXPECT_EQ(task.FileName(), path);
    EXPECT_EQ(task.Schema, QStringLiteral("public"));
    EXPECT_EQ(task.Table, QStringLiteral("docs"));
    EXPECT_EQ(task.LobField, QStringLiteral("content"));
    EXPECT_EQ(task.LoadFolder, QStringLiteral("/data/in box"));
    EXPECT_TRUE(task.IncludeSubFolder);
    EXPECT_EQ(task.NameField, QStringLiteral("name"));
    EXPECT_TRUE(task.HasFolderField);
    EXPECT_EQ(task.FolderField, QStringLiteral("folder"));
    EXPECT_FALSE(task.IncludeNameExt);
    EXPECT_EQ(task.ImportType, 1);
    EXPECT_EQ(task.ExtType, 1);
    EXPECT_EQ(task.Ext, QStringLiteral(".jpg"));
    EXPECT_FALSE(task.IsChanged());
    EXPECT_FALSE(task.IsBlank());
    EXPECT_EQ(task.GetDisplayName(), path);
}

// Loading resets every field first, so the values set beforehand ("before", 3, true) are gone even
// when the file or its [Import] section is missing.
TEST(LobImportSession, MissingFileOrSectionGivesDefaults)
{
    const QString dir = testenv::makeTempDir();
    writeFile(dir + QStringLiteral("/other.ilt"), "[Export]\r\nTable=x\r\n");
    for (const QString &name : {dir + QStringLiteral("/none.ilt"), dir + QStringLiteral("/other.ilt")}) {
        TLobImportSession task;
        task.Table = QStringLiteral("before");
        task.ImportType = 3;
        task.IncludeSubFolder = true;
        task.LoadFromFile(name);
        EXPECT_TRUE(task.Table.isEmpty());
        EXPECT_EQ(task.ImportType, 0);
        EXPECT_FALSE(task.IncludeSubFolder);
    }
    // Loading a file that is not there does not create it.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/none.ilt")));
}

TEST(LobImportSession, NewFileListsTheKeysInOrder)
{
    const QString path = testenv::makeTempDir() + QStringLiteral("/new.ilt");
    TLobImportSession task;
    task.Table = QStringLiteral("docs");
    task.LobField = QStringLiteral("data");
    task.LoadFolder = QStringLiteral("/in");
    task.IncludeSubFolder = true;
    task.NameField = QStringLiteral("name");
    task.ImportType = 1;
    task.Ext = QStringLiteral("png");
    task.SaveToFile(path);
    // Every key is written in a fixed order, even empty and default ones, each line ending in CR
    // LF.
    EXPECT_EQ(readFile(path),
              QByteArray("[Import]\r\nSchema=\r\nTable=docs\r\nLobField=data\r\nLoadFolder=/in\r\n"
                         "IncludeSubFolder=1\r\nNameField=name\r\nHasFolderField=0\r\nFolderField=\r\n"
                         "IncludeNameExt=0\r\nImportType=1\r\nExtType=0\r\nExt=png\r\n"));
    // No backup is made when there was no earlier file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
    EXPECT_FALSE(task.IsChanged());

    TLobImportSession back;
    back.LoadFromFile(path);
    EXPECT_TRUE(back.SameAs(task));
}

// The saved file keeps the comment line, both logon sections and the unknown key, and the [Import]
// section is rewritten where it stood.
TEST(LobImportSession, SavingOverAFileKeepsABackupAndTheOtherSections)
{
    const QString path = testenv::makeTempDir() + QStringLiteral("/task.ilt");
    writeFile(path, kHandWrittenIlt);
    TLobImportSession task;
    task.LoadFromFile(path);
    task.Table = QStringLiteral("docs2");
    task.ImportType = 0;
    task.SaveToFile(path);

    EXPECT_EQ(readFile(path + QStringLiteral(".bak")), kHandWrittenIlt);
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.startsWith("; made by hand\r\n[SourceDB]\r\nDBType=PostgreSQL\r\nServer=127.0.0.1\r\n"))
        << saved.constData();
    EXPECT_TRUE(saved.contains("\r\n[TargetDB]\r\nDBType=SQLite")) << saved.constData();
    EXPECT_TRUE(saved.contains("Unknown=kept\r\n"));
    EXPECT_TRUE(saved.contains("ImportType=0\r\n"));
    // The section keeps its lowercase "[import]" header, so "\n[Import]" can only appear if a
    // second section was appended.
    EXPECT_FALSE(saved.contains('\n' + QByteArray("[Import]"))) << "the section was updated in place";
    // Every LF in the saved file belongs to a CR LF pair.
    EXPECT_EQ(saved.count("\r\n"), saved.count("\n"));

    TLobImportSession back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Table, QStringLiteral("docs2"));
    EXPECT_EQ(back.LoadFolder, QStringLiteral("/data/in box"));

    // A second save replaces the older backup.
    task.Ext = QStringLiteral("gif");
    task.SaveToFile(path);
    // The backup holds the previous save, not the hand-written original.
    EXPECT_EQ(readFile(path + QStringLiteral(".bak")), saved);
}

TEST(LobImportSession, ChangeAndBlankDetection)
{
    TLobImportSession task;
    // A task that has never been saved or loaded counts as changed.
    EXPECT_TRUE(task.IsChanged()) << "never saved";
    EXPECT_TRUE(task.IsBlank());
    // The SelectADirectory placeholder counts as no folder at all.
    task.LoadFolder = TTaskSession::SelectADirectory;
    EXPECT_TRUE(task.IsBlank());
    task.LoadFolder = QStringLiteral("/in");
    task.Table = QStringLiteral("Docs");
    EXPECT_FALSE(task.IsBlank());
    // The description is "From : " plus the load folder, CR LF, then "To : " plus the table.
    EXPECT_EQ(task.GetDescription(), QStringLiteral("From : /in\r\nTo : Docs"));
    EXPECT_EQ(task.GetDisplayName(), task.GetDescription());

    const QString path = testenv::makeTempDir() + QStringLiteral("/c.ilt");
    task.SaveToFile(path);
    EXPECT_FALSE(task.IsChanged());
    task.LoadFolder.clear();
    EXPECT_FALSE(task.IsBlank()) << "a task with a file is never blank";

    // Each of the eleven settings, changed alone, marks a loaded task as changed. The table name
    // is compared case-sensitively, so "Docs" to "docs" counts.
    const std::function<void(TLobImportSession &)> changes[] = {
        [](TLobImportSession &t) { t.Table = QStringLiteral("docs"); }, // case counts
        [](TLobImportSession &t) { t.Schema = QStringLiteral("s"); },
        [](TLobImportSession &t) { t.IncludeSubFolder = true; },
        [](TLobImportSession &t) { t.HasFolderField = true; },
        [](TLobImportSession &t) { t.IncludeNameExt = true; },
        [](TLobImportSession &t) { t.ImportType = 2; },
        [](TLobImportSession &t) { t.ExtType = 1; },
        [](TLobImportSession &t) { t.Ext = QStringLiteral("x"); },
        [](TLobImportSession &t) { t.FolderField = QStringLiteral("f"); },
        [](TLobImportSession &t) { t.NameField = QStringLiteral("n"); },
        [](TLobImportSession &t) { t.LobField = QStringLiteral("l"); },
    };
    for (const auto &change : changes) {
        TLobImportSession t;
        t.LoadFromFile(path);
        EXPECT_FALSE(t.IsChanged());
        change(t);
        EXPECT_TRUE(t.IsChanged());
    }
}

TEST(TaskSession, RecentListKeepsTenEntriesMostRecentFirst)
{
    const QString dir = testenv::makeTempDir();
    // The list lives in the shared registry store, so it is cleared first. Eleven saves then leave
    // ten entries, newest first, with t1 pushed out.
    TMruList(QStringLiteral("Software\\Kelvaron\\Quorvane\\ImportLobTasks")).Clear();
    TLobImportSession task;
    for (int i = 1; i <= 11; ++i) {
        task.Table = QStringLiteral("table%1").arg(i);
        task.SaveToFile(dir + QStringLiteral("/t%1.ilt").arg(i));
    }
    QStringList items = TMruList(QStringLiteral("Software\\Kelvaron\\Quorvane\\ImportLobTasks")).Items();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), dir + QStringLiteral("/t11.ilt"));
    EXPECT_EQ(items.last(), dir + QStringLiteral("/t2.ilt"));
    EXPECT_FALSE(items.contains(dir + QStringLiteral("/t1.ilt")));

    // Loading puts the file back on top; relative names are listed absolute.
    TLobImportSession other;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir);
    // A relative name is resolved against the current folder, and the list records it as an
    // absolute path. The folder is restored right after so later tests are not affected.
    other.LoadFromFile(QStringLiteral("t5.ilt"));
    QDir::setCurrent(saved);
    items = TMruList(QStringLiteral("Software\\Kelvaron\\Quorvane\\ImportLobTasks")).Items();
    EXPECT_EQ(items.first(), dir + QStringLiteral("/t5.ilt"));
    // Still ten entries, because t5 moved to the top instead of being added again.
    EXPECT_EQ(items.size(), 10);
    EXPECT_EQ(other.Table, QStringLiteral("table5"));

    // The export tasks have their own list.
    TMruList(QStringLiteral("Software\\Kelvaron\\Quorvane\\ExportLobTasks")).Clear();
    TLobExportSession exportTask;
    exportTask.SaveToFile(dir + QStringLiteral("/e.elt"));
    EXPECT_EQ(TMruList(QStringLiteral("Software\\Kelvaron\\Quorvane\\ExportLobTasks")).Items(),
              QStringList{dir + QStringLiteral("/e.elt")});
    items = TMruList(QStringLiteral("Software\\Kelvaron\\Quorvane\\ImportLobTasks")).Items();
    EXPECT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), dir + QStringLiteral("/t5.ilt"));
}

TEST(LobExportSession, RoundTripAndOneLineTexts)
{
    const QString path = testenv::makeTempDir() + QStringLiteral("/e.elt");
    // The existing [TargetDB] section stays first, and [Export] is appended after a blank line.
    writeFile(path, "[TargetDB]\r\nDBType=Mysql\r\n");
    TLobExportSession task;
    EXPECT_EQ(task.DefaultExt(), QStringLiteral("elt"));
    EXPECT_EQ(task.Filter(), QStringLiteral("Export Lob Task (*.elt)|*.elt"));
    task.FromType = 1;
    task.Schema = QStringLiteral("s");
    task.Table = QStringLiteral("t");
    task.Where = QStringLiteral("id > 1\r\nand id < 9");
    task.Query = QStringLiteral("select data,\r\n name\nfrom t");
    task.LobField = QStringLiteral("data");
    task.NameType = 1;
    task.NameField = QStringLiteral("name");
    task.ExtType = 1;
    task.ExtField = QStringLiteral("ext");
    task.Ext = QStringLiteral("bin");
    task.UnloadFolder = QStringLiteral("/out");
    task.SetSubFolderCreateType(2);
    task.SubCount = 100;
    task.SubField = QStringLiteral("grp");
    task.SaveToFile(path);
    const QByteArray saved = readFile(path);
    // Where and Query are saved on one line, each CR LF or LF becoming one space: "select
    // data,\r\n name" gives "select data,  name".
    EXPECT_EQ(saved,
              QByteArray("[TargetDB]\r\nDBType=Mysql\r\n\r\n[Export]\r\nFromType=1\r\nSchema=s\r\nTable=t\r\n"
                         "Where=id > 1 and id < 9\r\nQuery=select data,  name from t\r\nLobField=data\r\n"
                         "NameType=1\r\nNameField=name\r\nExtType=1\r\nExtField=ext\r\nExt=bin\r\n"
                         "UnloadFolder=/out\r\nSubFolderCreateType=2\r\nSubCount=100\r\nSubField=grp\r\n"))
        << saved.constData();
    // With FromType 1 the description shows the query as held in memory, line breaks included.
    EXPECT_EQ(task.GetDescription(), QStringLiteral("From : select data,\r\n name\nfrom t\r\nTo : /out"));

    TLobExportSession back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Where, QStringLiteral("id > 1 and id < 9"));
    EXPECT_EQ(back.SubFolderCreateType, 2);
    EXPECT_EQ(back.SubCount, 100);
    EXPECT_TRUE(task.IsChanged()) << "the texts in memory still hold their line breaks";
    EXPECT_FALSE(back.IsChanged());

    back.FromType = 0;
    // FromType 0 names the table. An unknown FromType such as 5 gives an empty text.
    EXPECT_EQ(back.GetFromText(), QStringLiteral("From : t"));
    back.FromType = 5;
    EXPECT_EQ(back.GetFromText(), QString());
}

// A query of several lines is kept on one line: a "-- " comment must not
// comment out the lines joined after it.
TEST(TaskSession, OneLineKeepsWhatFollowsALineComment)
{
    const struct {
        const char *text;
        const char *line;
    } cases[] = {
        {"select a -- the value\nfrom t", "select a /* the value */ from t"},
        {"select a --\r\nfrom t -- last", "select a /* */ from t -- last"},
        {"select a -- x */ y\nfrom t", "select a /* x * / y */ from t"},
        {"select '-- a\n', \"-- b\n\" from t", "select '-- a ', \"-- b \" from t"},
        {"select a /* -- b\n */ from t", "select a /* -- b  */ from t"},
        {"select a --1\nfrom t", "select a --1 from t"},                   // MySQL: minus minus one
        {"select 'it\\'s -- x\n' from t", "select 'it\\'s -- x ' from t"}, // a quote in one reading
        {"select $$ -- x\n$$ from t", "select $$ -- x $$ from t"},         // PostgreSQL's $$ string
        {"select a -- one\n, b -- two\nfrom t", "select a /* one */ , b /* two */ from t"},
        {"select a -- x /* y\nfrom t", "select a /* x / * y */ from t"}, // nested on PostgreSQL
        {"select a -- x\rfrom t", "select a /* x */ from t"},            // CR ends it on PostgreSQL
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTaskSession::OneLine(QString::fromUtf8(c.text)), QString::fromUtf8(c.line)) << c.text;
}

// CreateSubFolder is used only when SubFolderCreateType is missing or -1. For example,
// "SubFolderCreateType=-1" with "CreateSubFolder=1" gives 1. Values outside 0 to 2, such as 3 or
// -5, become 0, while SubCount is kept even when negative (-3).
TEST(LobExportSession, SubFolderSettingOfOlderFiles)
{
    const struct {
        const char *section;
        int expected;
    } cases[] = {
        {"CreateSubFolder=1\r\n", 1},
        {"CreateSubFolder=0\r\n", 0},
        {"SubFolderCreateType=0\r\nCreateSubFolder=1\r\n", 0},
        {"SubFolderCreateType=-1\r\nCreateSubFolder=1\r\n", 1},
        {"SubFolderCreateType=2\r\n", 2},
        {"SubFolderCreateType=3\r\n", 0},
        {"SubFolderCreateType=-5\r\n", 0},
        {"", 0},
    };
    const QString dir = testenv::makeTempDir();
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir + QStringLiteral("/s%1.elt").arg(++n);
        writeFile(path, QByteArray("[Export]\r\nSubCount=-3\r\n") + c.section);
        TLobExportSession task;
        task.LoadFromFile(path);
        EXPECT_EQ(task.SubFolderCreateType, c.expected) << c.section;
        EXPECT_EQ(task.SubCount, -3);
        task.SaveToFile(path);
        // The old key is never written: a file keeps what it had, no more.
        EXPECT_EQ(readFile(path).count("CreateSubFolder="), QByteArray(c.section).count("CreateSubFolder="))
            << c.section;
        TLobExportSession back;
        back.LoadFromFile(path);
        // A save and reload keeps the value that was read from the old key.
        EXPECT_EQ(back.SubFolderCreateType, c.expected) << c.section;
    }
}

// An empty or blank Where leaves the select as it is. Text that starts, after any leading blanks,
// with "where" or "limit" in any case is appended after one space exactly as written, including
// its own leading blank; "whereabouts" counts as well. Anything else gets " where " in front.
TEST(LobExportSession, WhereClauseAndTrailingSemicolon)
{
    const struct {
        const char *where;
        const char *expected;
    } wheres[] = {
        {"", "select a from t"},
        {"   ", "select a from t"},
        {"id = 1", "select a from t where id = 1"},
        {" limit 10", "select a from t  limit 10"},
        {"WHERE id = 1", "select a from t WHERE id = 1"},
        {"whereabouts = 'x'", "select a from t whereabouts = 'x'"},
        {"Limit 5", "select a from t Limit 5"},
    };
    for (const auto &c : wheres) {
        TLobExportSession task;
        task.Where = QString::fromLatin1(c.where);
        EXPECT_EQ(task.AddWhereClause(QStringLiteral("select a from t")), QString::fromLatin1(c.expected)) << c.where;
    }
    // Only a single ";" at the very end is removed. A trailing blank after it stops the removal,
    // and an empty query stays empty.
    const struct {
        const char *query;
        const char *expected;
    } queries[] = {
        {"select 1;", "select 1"},
        {"select 1;;", "select 1;"},
        {"select 1; ", "select 1; "},
        {"select 1", "select 1"},
        {"", ""},
    };
    for (const auto &c : queries) {
        TLobExportSession task;
        task.Query = QString::fromLatin1(c.query);
        task.RemoveTrailingSemicolon();
        EXPECT_EQ(task.Query, QString::fromLatin1(c.expected));
    }
}

TEST(LobExportSession, BlankTest)
{
    TLobExportSession task;
    EXPECT_TRUE(task.IsBlank());
    task.UnloadFolder = TTaskSession::SelectADirectory;
    EXPECT_TRUE(task.IsBlank());
    task.UnloadFolder = QStringLiteral("/out");
    EXPECT_FALSE(task.IsBlank());
    // With no table the from part is empty, yet a folder alone is enough to make the task not
    // blank.
    EXPECT_EQ(task.GetDescription(), QStringLiteral("From : \r\nTo : /out"));
}

TEST(LobExportSession, BuildQueryFromTheTableSettings)
{
    // The PostgreSQL helper is created by its registered class name.
    std::unique_ptr<TDBHelper> pg(
        TRttiUtil::CreateObjectAs<TDBHelper>(QStringLiteral("UPostgresDBHelper.TPostgresDBHelper")));
    TLobExportSession task;
    task.Schema = QStringLiteral("s");
    task.Table = QStringLiteral("t");
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("name");
    task.ExtField = QStringLiteral("ext");
    task.SubField = QStringLiteral("grp");
    task.SetSubFolderCreateType(2);
    task.Where = QStringLiteral("id > 1;");
    task.BuildQuery(*pg);
    // The query lists the lob, name, ext and sub-folder columns, each quoted, from the
    // schema-qualified table. The Where is appended after its trailing ";" is removed.
    EXPECT_EQ(task.Query, QStringLiteral(R"(select "data","name","ext","grp" from "s"."t" where id > 1)"));
    // Once built, the text stays; only one trailing ";" goes.
    task.Table = QStringLiteral("other");
    task.Query += QStringLiteral(";;");
    task.BuildQuery(*pg);
    // A query that is already set is not rebuilt from the table, so "other" is ignored. Only the
    // last of its two ";" goes.
    EXPECT_EQ(task.Query, QStringLiteral(R"(select "data","name","ext","grp" from "s"."t" where id > 1;)"));

    TLobExportSession serial;
    serial.Table = QStringLiteral("t");
    serial.LobField = QStringLiteral("data");
    serial.NameType = 1;
    serial.ExtType = 1;
    serial.BuildQuery(*pg);
    // With only the lob field set and both types at 1, the query selects just that column, from
    // the table without a schema.
    EXPECT_EQ(serial.Query, QStringLiteral(R"(select "data" from "t")"));
}

TEST(LobImportSession, NumberValuesAreReadOrRefused)
{
    // Blanks around a value, a "0x" or "$" hex prefix, "-0" and an empty value all load. An empty
    // value reads as 0, and IncludeSubFolder becomes true for any non-zero number. Words, trailing
    // letters, "true" and decimals make the load throw.
    const struct {
        const char *value;
        bool loads;
        int importType;
    } cases[] = {
        {"1", true, 1},  {" 1 ", true, 1},     {"0x1", true, 1}, {"$1", true, 1},    {"", true, 0},
        {"-0", true, 0}, {"update", false, 0}, {"1x", false, 0}, {"true", false, 0}, {"1.0", false, 0},
    };
    const QString dir = testenv::makeTempDir();
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir + QStringLiteral("/n%1.ilt").arg(++n);
        // Both keys hold the same value, so ImportType is the first bad key read.
        writeFile(path,
                  QByteArray("[Import]\r\nTable=t\r\nImportType=") + c.value + "\r\nIncludeSubFolder=" + c.value
                      + "\r\n");
        TLobImportSession task;
        if (c.loads) {
            EXPECT_NO_THROW(task.LoadFromFile(path)) << c.value;
            EXPECT_EQ(task.ImportType, c.importType) << c.value;
            EXPECT_EQ(task.IncludeSubFolder, c.importType != 0) << c.value;
        } else {
            try {
                task.LoadFromFile(path);
                ADD_FAILURE() << c.value << " was taken as a number";
            } catch (const Exception &e) {
                // The first bad key read names itself, its section, its file and its value.
                EXPECT_TRUE(e.message().contains(QStringLiteral("[Import]"))
                            && e.message().contains(QFileInfo(path).absoluteFilePath())
                            && e.message().contains(QStringLiteral("\"%1\"").arg(c.value)))
                    << e.message().toStdString();
            }
        }
    }
    // What the program writes loads again unchanged.
    TLobImportSession saved;
    // Values written by the program itself load back with the same settings.
    saved.ImportType = 1;
    saved.IncludeSubFolder = true;
    saved.SaveToFile(dir + QStringLiteral("/saved.ilt"));
    TLobImportSession back;
    back.LoadFromFile(dir + QStringLiteral("/saved.ilt"));
    EXPECT_TRUE(back.SameAs(saved));
}

TEST(TaskSession, ARecentListThatCannotBeWrittenNeitherStopsNorHidesTheTask)
{
    const QString file = testenv::makeTempDir() + QStringLiteral("/kept.ilt");
    // The appender collects only errors, from the global logger, while it is attached.
    TMemoryLogAppender errors;
    errors.UseErrorLevel();
    TLog::GlobalLogger()->AddAppender(&errors);
    {
        // Within this scope the registry store cannot be written. The save and the load still
        // succeed, and each logs one failed list update, which gives the count of 2.
        testenv::UnwritableConfigHome config;
        TLobImportSession task;
        task.Table = QStringLiteral("docs");
        task.SaveToFile(file);
        TLobImportSession loaded;
        loaded.LoadFromFile(file);
        EXPECT_EQ(loaded.Table, QStringLiteral("docs"));
        // Both list updates failed, and the error log says where.
        const QString expected = QStringLiteral("[error]\tUnable to write to ") + TRegistry::StoreFileName();
        EXPECT_EQ(errors.GetText().count(expected), 2) << errors.GetText().toStdString();
    }
    // The appender lives on the stack, so it is detached from the global logger before it goes out
    // of scope.
    TLog::GlobalLogger()->RemoveAppender(&errors);
}
