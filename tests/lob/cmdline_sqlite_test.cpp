// The built program run from the command line against an SQLite file: SQL
// script, import task, export tasks, the log file and the exit code.
#include "support/CmdLineRun.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace cmdline;

namespace {

// Each test gets a fresh temporary folder holding an empty database file, a log path and a folder
// with four sample files. The samples map, from file name to bytes, serves both as the expected
// table contents after an import and as the expected file tree after an export.
struct SqliteRun : ::testing::Test {
    QString dir, db, log, files;
    QMap<QString, QByteArray> samples;

    void SetUp() override
    {
        dir = testenv::makeTempDir(QStringLiteral("cl"));
        db = dir + "/data.db";
        log = dir + "/run.log";
        files = dir + "/files";
        // The database file exists, empty, before the first run, so every connection and every run
        // of the program opens the same path.
        writeFile(db, {});
        // The samples cover CR LF text, 200000 bytes of binary data, a zero-length file, and a
        // name with a space whose content holds UTF-8. A round trip therefore has to keep line
        // ends, size, empty content and names exactly as stored.
        samples["hello.txt"] = "Hello\r\nworld\r\n";
        samples["random.bin"] = randomBytes(200000, 7);
        // An empty file compares equal however it is stored, because rows() reads a NULL content
        // back as an empty QByteArray.
        samples["empty.dat"] = QByteArray();
        samples["with blank.xml"] = "<a>\xc3\xa9</a>";
        for (auto it = samples.begin(); it != samples.end(); ++it)
            writeFile(files + "/" + it.key(), it.value());
    }

    // These are the source-database lines of a task file, pointing the program at the same SQLite
    // file that the test reads.
    QStringList sourceDb() const { return {"[SourceDB]", "DBType=SQLite", "Database=" + db}; }

    // The SQL script is run with the logon given as command-line parameters rather than from a
    // task file.
    RunResult sql(const QString &text, const QString &logFile)
    {
        return runSql({"source_db_type=SQLite", "sqlite_database=" + db}, dir, text, logFile);
    }

    // Writes a uniquely named .ilt file into the test folder. Any extra "key=value|key=value" text
    // is split on '|' and appended after the default lines.
    QString importTask(const QString &table, const QString &folder, const QString &extra = QString())
    {
        const QString path = dir + "/" + testenv::uniqueName("imp") + ".ilt";
        QStringList lines = sourceDb();
        // The defaults import LoadFolder without subfolders into Table.content, storing each file
        // name with its extension in the name column.
        lines << "[Import]"
              << "Schema="
              << "Table=" + table << "LobField=content"
              << "LoadFolder=" + folder << "IncludeSubFolder=0"
              << "NameField=name"
              << "HasFolderField=0"
              << "FolderField="
              << "IncludeNameExt=1"
              << "ImportType=0"
              << "ExtType=0"
              << "Ext=";
        if (!extra.isEmpty())
            lines << extra.split('|');
        writeIni(path, lines);
        return path;
    }

    // An export task; "key=value|key=value" overrides come after the defaults
    // (the INI reader takes the first occurrence, so overrides replace lines).
    QString exportTask(const QString &out, const QMap<QString, QString> &overrides)
    {
        // FromType 0 reads Table filtered by Where. A test switches to FromType 1 to export the
        // rows of Query instead. File names come from the name column unless NameType is
        // overridden.
        return writeTask(dir, "exp", "elt", sourceDb(), "Export",
                         {{"FromType", "0"},
                          {"Schema", ""},
                          {"Table", "docs"},
                          {"Where", ""},
                          {"Query", ""},
                          {"LobField", "content"},
                          {"NameType", "0"},
                          {"NameField", "name"},
                          {"ExtType", "1"},
                          {"ExtField", ""},
                          {"Ext", ""},
                          {"UnloadFolder", out},
                          {"SubFolderCreateType", "0"},
                          {"SubCount", "100"},
                          {"SubField", ""}},
                         overrides);
    }

    // Each call registers a new connection under a unique name, because addDatabase with a name
    // already in use replaces that connection. EXPECT is used instead of ASSERT because gtest's
    // ASSERT macros only work in functions that return void.
    QSqlDatabase open()
    {
        const QString name = testenv::uniqueName("c");
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", name);
        c.setDatabaseName(db);
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        return c;
    }

    // A NULL content becomes an empty array. Rows with the same name would overwrite each other in
    // the map, but docs makes name its primary key.
    QMap<QString, QByteArray> rows(const QString &table)
    {
        QMap<QString, QByteArray> out;
        QSqlDatabase c = open();
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec("select name, content from " + table)) << q.lastError().text().toStdString();
        while (q.next())
            out[q.value(0).toString()] = q.value(1).isNull() ? QByteArray() : q.value(1).toByteArray();
        return out;
    }

    // If the statement fails, the ASSERT returns from this helper only, and the calling test goes
    // on.
    void exec(const QString &statement)
    {
        QSqlDatabase c = open();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    }

    // The table is created through the program's own SQL path, so a failure here shows up in the
    // program's exit code and stderr.
    void createDocs()
    {
        const RunResult r = sql("create table docs (name varchar(200) primary key, content blob);", log);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }

    // This is the precondition of the export tests: after it, docs holds exactly the four samples.
    void importSamples()
    {
        createDocs();
        const RunResult r = runQuorvane({"task=" + importTask("docs", files), "logfile=" + log});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        ASSERT_EQ(rows("docs"), samples);
    }
};

}

TEST_F(SqliteRun, SqlScriptLogsItsLines)
{
    const RunResult r = sql("create table t1 (id integer);\ninsert into t1 values (1);", log);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = logLines(log);
    // Checking the size first keeps at(1) and last() from reading past the end of a short log.
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(), "[info]\tstart execute sql.");
    EXPECT_EQ(lines.at(1), "[info]\tcreate table t1 (id integer);");
    EXPECT_TRUE(lines.contains("insert into t1 values (1);"));
    EXPECT_EQ(lines.last(), "[info]\tend execute sql.");

    QSqlDatabase c = open();
    QSqlQuery q(c);
    // A separate connection confirms that the insert reached the file.
    ASSERT_TRUE(q.exec("select count(*) from t1") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(SqliteRun, FailingSqlStatementExitsWithOne)
{
    // The middle statement fails. t2 comes before it and t3 after it, so the table list shows
    // where the script stopped.
    const RunResult r =
        sql("create table t2 (id integer);\ninsert into no_such_table values (1);\ncreate table t3 (id integer);", log);
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = logLines(log);
    bool found = false;
    for (const QString &l : lines)
        found = found || l.startsWith("[error]\tException on execute sql: ");
    EXPECT_TRUE(found) << lines.join('\n').toStdString();
    // Even a failing script still writes its end line.
    EXPECT_EQ(lines.last(), "[info]\tend execute sql.");
    // The script stops at its first failing statement.
    QSqlDatabase c = open();
    EXPECT_TRUE(c.tables().contains("t2"));
    EXPECT_FALSE(c.tables().contains("t3"));
}

TEST_F(SqliteRun, ImportThenExportGivesTheSameBytes)
{
    createDocs();
    const QString task = importTask("docs", files);
    RunResult r = runQuorvane({"task=" + task, "logfile=" + log});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(rows("docs"), samples);
    QStringList lines = logLines(log);
    ASSERT_GE(lines.size(), 2);
    // In the import log, the task file path is the line just before the summary.
    EXPECT_EQ(lines.at(lines.size() - 2), "[info]\t" + task);
    // The summary has to report four records.
    EXPECT_TRUE(isSummary(lines.last(), 4)) << lines.last().toStdString();

    // Names keep their extension in the table; a query-type task splits name and extension.
    const QString out = dir + "/out";
    QDir().mkpath(out);
    // The query splits each name at its first dot. For example, for "hello.txt" instr gives 6, so
    // base is substr(name, 1, 5) = "hello" and ext is substr(name, 7) = "txt". For "with
    // blank.xml" the result is "with blank" and "xml". Joining base and ext with a dot rebuilds
    // every sample name.
    const QString exp = exportTask(out,
                                   {{"FromType", "1"},
                                    {"Query",
                                     "select content, substr(name, 1, instr(name, '.') - 1) as base, "
                                     "substr(name, instr(name, '.') + 1) as ext from docs"},
                                    {"NameField", "base"},
                                    {"ExtType", "0"},
                                    {"ExtField", "ext"}});
    // The log is removed so that the two-line check below sees only this export's task line and
    // summary.
    QFile::remove(log);
    r = runQuorvane({"task=" + exp, "logfile=" + log});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileTree(out), samples);
    lines = logLines(log);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(), "[info]\t" + exp);
    EXPECT_TRUE(isSummary(lines.last(), 4)) << lines.last().toStdString();
}

TEST_F(SqliteRun, ExportBySerialIntoNumberedSubFolders)
{
    importSamples();
    const QString out = dir + "/num";
    QDir().mkpath(out);
    // NameType 1 names each file by its serial, starting at 1. SubFolderCreateType 1 puts SubCount
    // files into each folder, and each folder is named by its range of serials.
    const RunResult r = runQuorvane({"task="
                                         + exportTask(out,
                                                      {{"NameType", "1"},
                                                       {"Ext", ".bin"},
                                                       {"Where", "1=1 order by name"},
                                                       {"SubFolderCreateType", "1"},
                                                       {"SubCount", "3"}}),
                                     "logfile=" + log});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // QMap keys sort as "empty.dat", "hello.txt", "random.bin", "with blank.xml", which is the
    // same order that SQLite's "order by name" gives for these ASCII names.
    const QStringList names = samples.keys(); // sorted like "order by name" for these names
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < names.size(); ++i) {
        const int n = i + 1;
        // With SubCount 3, serials 1 to 3 go to "1-3" and serial 4 goes to "4-6". The range is
        // named after SubCount, even though only four rows exist.
        const QString sub = n <= 3 ? "1-3" : "4-6";
        // Ext ".bin" with a leading dot gives "1.bin". The unwritable-name test passes "bin" and
        // gets "short.bin", so the dot is optional.
        expected[QStringLiteral("%1/%2.bin").arg(sub).arg(n)] = samples[names[i]];
    }
    EXPECT_EQ(fileTree(out), expected);
}

TEST_F(SqliteRun, SubCountZeroFailsEveryRowWithExitTwo)
{
    importSamples();
    const QString out = dir + "/zero";
    QDir().mkpath(out);
    QFile::remove(log);
    const RunResult r = runQuorvane(
        {"task="
             + exportTask(out, {{"NameType", "1"}, {"Ext", "bin"}, {"SubFolderCreateType", "1"}, {"SubCount", "0"}}),
         "logfile=" + log});
    // Exit code 2 means the run finished but some items failed. Here every row fails and no file
    // is written.
    EXPECT_EQ(r.exitCode, 2) << r.err.constData();
    EXPECT_TRUE(fileTree(out).isEmpty());
    const QStringList lines = logLines(log);
    // Task line, 4 x (item line + message line), summary.
    ASSERT_EQ(lines.size(), 10) << lines.join('\n').toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[1 + 2 * i], QStringLiteral("Serial: %1").arg(i + 1));
        EXPECT_TRUE(lines[2 + 2 * i].contains("SubCount")) << lines[2 + 2 * i].toStdString();
    }
    // The summary reports 0 records written and 4 errors.
    EXPECT_TRUE(isSummary(lines.last(), 0, 4)) << lines.last().toStdString();
}

TEST_F(SqliteRun, HostileNamesStayInsideTheTargetFolder)
{
    createDocs();
    exec("create table hostile (name varchar(200), sub varchar(200), content blob)");
    // Each pair is a name and a sub-folder value. The values mix ".." components, absolute paths,
    // backslash and slash separators, and empty strings.
    const QList<QPair<QString, QString>> values = {
        {"../../escaped", "..\\..\\up"}, {"/tmp/abs", "\\abs\\x"}, {"..", "."}, {"ok", "/etc"}, {"", ""}};
    {
        QSqlDatabase c = open();
        QSqlQuery q(c);
        q.prepare("insert into hostile values (?, ?, ?)");
        int i = 0;
        for (const auto &v : values) {
            q.addBindValue(v.first);
            q.addBindValue(v.second);
            // The content of each row is its index as text ("0" to "4"), so the expected map shows
            // which row produced which file.
            q.addBindValue(QByteArray::number(i++));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    const QString root = dir + "/jail";
    // The target sits three levels below root, so even a name that climbed two levels with "../.."
    // would still land inside root and be caught by the count below.
    const QString out = root + "/a/b/out";
    QDir().mkpath(out);
    const RunResult r = runQuorvane(
        {"task="
             + exportTask(out, {{"Table", "hostile"}, {"Ext", "x"}, {"SubFolderCreateType", "2"}, {"SubField", "sub"}}),
         "logfile=" + log});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << logLines(log).join('\n').toStdString();
    // The expected names show how the program rewrites paths. In a name, slashes become '_' and
    // dots stay, so "../../escaped" becomes ".._.._escaped". In a sub folder, a backslash
    // separates folders, a ".." part becomes "__", a leading separator is dropped, "." becomes
    // "_", and "/etc" becomes "_etc". An empty name and an empty sub folder leave just ".x" at the
    // top.
    const QMap<QString, QByteArray> expected = {
        {"__/__/up/.._.._escaped.x", "0"}, {"abs/x/_tmp_abs.x", "1"}, {"_/...x", "2"}, {"_etc/ok.x", "3"}, {".x", "4"}};
    EXPECT_EQ(fileTree(out), expected);
    // Nothing landed beside or above the target folder.
    EXPECT_EQ(fileTree(root).size(), expected.size());
    EXPECT_FALSE(QFileInfo::exists("/tmp/abs.x"));
}

TEST_F(SqliteRun, UnwritableNameFailsOnlyThatRow)
{
    createDocs();
    // A 300-character name is longer than the 255-byte name limit common to file systems, so
    // saving that file fails.
    exec("insert into docs values ('" + QString(300, 'n') + "', x'01')");
    exec("insert into docs values ('short', x'02')");
    const QString out = dir + "/long";
    QDir().mkpath(out);
    const RunResult r = runQuorvane(
        {"task=" + exportTask(out, {{"Ext", "bin"}, {"Where", "1=1 order by length(name) desc"}}), "logfile=" + log});
    EXPECT_EQ(r.exitCode, 2);
    // The x'02' blob literal is the single byte 0x02.
    EXPECT_EQ(fileTree(out), (QMap<QString, QByteArray>{{"short.bin", "\x02"}}));
    const QStringList lines = logLines(log);
    ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[lines.size() - 3], "Serial: 1");
    EXPECT_TRUE(lines[lines.size() - 2].contains(QString(300, 'n') + ".bin")) << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(". On Save LOB to file.")) << lines[lines.size() - 2].toStdString();
    // The summary reports one record written and one error.
    EXPECT_TRUE(isSummary(lines.last(), 1, 1)) << lines.last().toStdString();
}

TEST_F(SqliteRun, MissingLobColumnEndsTheRunWithExitOne)
{
    createDocs();
    const QString out = dir + "/none";
    QDir().mkpath(out);
    // A LOB column that does not exist fails the whole run, not each row, so the exit code is 1.
    const RunResult r = runQuorvane({"task=" + exportTask(out, {{"LobField", "nope"}}), "logfile=" + log});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = logLines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains("nope")) << lines.last().toStdString();
}

TEST_F(SqliteRun, ExportWithoutTargetFolderWritesNothing)
{
    importSamples();
    // Both an empty folder and the literal "select a directory" text are rejected.
    for (const QString &folder : {QString(), QStringLiteral("select a directory")}) {
        QFile::remove(log);
        // Running with the test folder as the working directory means that a relative folder would
        // resolve there. The check after the loop looks there for written files.
        const RunResult r = runQuorvane({"task=" + exportTask(folder, {}), "logfile=" + log}, dir);
        EXPECT_EQ(r.exitCode, 1);
        const QStringList lines = logLines(log);
        // The log holds the task line and one error line that names UnloadFolder.
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.last().contains("UnloadFolder")) << lines.last().toStdString();
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).filter(".bin").size(), 0);
}

TEST_F(SqliteRun, CommandLineErrors)
{
    createDocs();
    const QString task = importTask("docs", files);
    // This is the same task file with an upper-case ".ILT" extension. The "extension case" entry
    // below shows that it is rejected.
    const QString upper = dir + "/UPPER.ILT";
    QFile::copy(task, upper);
    const QString sqlFile = dir + "/make.sql";
    writeFile(sqlFile, "create table made_by_sql (id integer);");
    const QString missing = dir + "/missing.ilt";
    const QString logon = "sqlite_database=" + db;

    struct Case {
        const char *what;
        QStringList args;
        int exitCode;
        QStringList lines; // the whole log file
    } cases[] = {
        {"no database type",
         {"task=" + missing},
         1,
         {"[error]\tException on TQuorvaneCmdLineProcessor.ParseDBType, source_db_type not defined."}},
        {"unknown database type", {"source_db_type=Foo", logon, "task=" + task}, 1, {"[error]\tException on logon."}},
        {"missing task file",
         {"source_db_type=SQLite", logon, "task=" + missing},
         1,
         {"[error]\ttask file: " + missing + " not exists."}},
        {"no logon anywhere",
         {"source_db_type=SQLite", "task=" + missing},
         1,
         {"[error]\tCan not logon Source DB, no cmd params, no ini values."}},
        {"extension case",
         {"source_db_type=SQLite", logon, "task=" + upper},
         1,
         {"[info]\t" + upper, "[error]\tinvalid task file."}},
        {"logon only", {"source_db_type=SQLite", logon}, 0, {}},
    };
    for (const Case &c : cases) {
        QFile::remove(log);
        QStringList args = c.args;
        args << "logfile=" + log;
        const RunResult r = runQuorvane(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        const QStringList lines = logLines(log);
        // The second line of this entry comes from the failed logon, so only its level prefix is
        // checked.
        if (QString(c.what) == "unknown database type") {
            ASSERT_EQ(lines.size(), 2) << c.what << lines.join('\n').toStdString();
            EXPECT_EQ(lines.first(), c.lines.first());
            EXPECT_TRUE(lines.last().startsWith("[error]\t")) << lines.last().toStdString();
        } else {
            EXPECT_EQ(lines, c.lines) << c.what << "\n" << lines.join('\n').toStdString();
        }
    }
    // None of the failing entries imported a row, including the upper-case task file.
    EXPECT_TRUE(rows("docs").isEmpty());

    // Both task and sql: only the task runs.
    QFile::remove(log);
    // Parameter names match without regard to case, so "TASK=" is found. When both task and sql
    // are given, the SQL file is not run.
    RunResult r = runQuorvane({"TASK=" + task, "sql=" + sqlFile, "logfile=" + log});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(rows("docs"), samples);
    EXPECT_FALSE(open().tables().contains("made_by_sql"));

    // No logfile: the run happens and writes nothing anywhere.
    exec("delete from docs");
    // A snapshot of the folder shows that a run without a logfile parameter creates no file there.
    const QStringList before = QDir(dir).entryList(QDir::Files);
    r = runQuorvane({"task=" + task});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(rows("docs"), samples);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), before);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();

    // Without a log file a failing run says why on standard error.
    r = runQuorvane({"task=" + dir + "/missing.ilt"});
    EXPECT_EQ(r.exitCode, 1);
    // The stderr text is the same line that would have gone to a log, followed by a newline.
    EXPECT_EQ(r.err, "[error]\tException on TQuorvaneCmdLineProcessor.ParseDBType, source_db_type not defined.\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), before);
}

TEST_F(SqliteRun, UnwritableLogFileGoesToStandardError)
{
    createDocs();
    const QString badLog = dir + "/no/such/folder/run.log";
    const RunResult r = runQuorvane({"task=" + importTask("docs", files), "logfile=" + badLog});
    EXPECT_EQ(r.exitCode, 1);
    // The stderr message names the log path that could not be written.
    EXPECT_TRUE(r.err.contains(badLog.toLocal8Bit())) << r.err.constData();
    // Nothing of the task runs once its first line could not be logged.
    EXPECT_TRUE(rows("docs").isEmpty());
}

TEST_F(SqliteRun, TaskFileNameIsTrimmedAndRelativeToTheCurrentFolder)
{
    createDocs();
    const QString task = importTask("docs", files);
    // Spaces around the task file name are trimmed, and the name is resolved against the working
    // directory. The relative log name "run.log" also resolves there, which is the fixture's log
    // path.
    const RunResult r = runQuorvane({"task=  " + QFileInfo(task).fileName() + "  ", "logfile=run.log"}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(rows("docs"), samples);
    EXPECT_TRUE(isSummary(logLines(log).last(), 4));
}

TEST_F(SqliteRun, AConfigurationThatCannotBeWrittenDoesNotStopATask)
{
    // The recent-task list cannot be stored: the task runs all the same.
    createDocs();
    const QString config = dir + "/config";
    // A regular file stands where the configuration folder would be created. On Linux, Qt takes
    // its per-user configuration location from XDG_CONFIG_HOME.
    writeFile(config, "a file where the configuration folder belongs\n");
    RunOptions options;
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    const RunResult r = runQuorvane({"task=" + importTask("docs", files), "logfile=" + log}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(rows("docs"), samples);
    EXPECT_TRUE(isSummary(logLines(log).last(), 4));
}
