// The importer end to end against live databases, through the converter API.
#include "lob/LobTestBackends.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "lob/ULogConvertOutputer.h"
#include "shell/ULog.h"
#include "shell/ULogAppender.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

using namespace lobtest;

namespace {

// Records each start, error and finish call as a short string, and each error's ErrorLog, so tests
// can compare them with exact lists. Errors and finish still reach the base class, which writes
// the log file.
class TRecordingOutputer : public TLogConvertOutputer {
public:
    // Entries are "start N", "error" and "finish total/processed/errors", in call order.
    QStringList events;
    // Each entry is the file path, "\r\n", then the message, as the tests match them.
    QStringList errors;
    // Lets a test act between files, such as stopping the run or deleting a file once
    // ProcessedCount reaches a value.
    std::function<void(TConvertStatus &)> onProgress;
    void ConvertError(TConvertStatus &s) override
    {
        events << QStringLiteral("error");
        errors << s.ErrorLog;
        TLogConvertOutputer::ConvertError(s);
    }
    void ConvertStart(TConvertStatus &s) override { events << QStringLiteral("start %1").arg(s.TotalCount); }
    void ConvertFinish(TConvertStatus &s) override
    {
        events << QStringLiteral("finish %1/%2/%3").arg(s.TotalCount).arg(s.ProcessedCount).arg(s.ErrorCount);
        TLogConvertOutputer::ConvertFinish(s);
    }
    // As the task window's outputer does, events get through between items.
    void ConvertProgress(TConvertStatus &s) override
    {
        if (onProgress)
            onProgress(s);
        // Runs queued events, such as a single-shot Stop timer, before the next file starts.
        QCoreApplication::processEvents();
    }
};

// Collects lines sent to the global logger so a test can count them.
class TCollectingAppender : public TLogAppender {
public:
    QStringList lines;
    void Append(const QString &line) override { lines << line; }
};

// One instance per entry of kBackends. Each test gets a fresh temp folder, a connection and a
// unique table name.
class LobImporterLive : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        m_dir = testenv::makeTempDir(QStringLiteral("imp"));
        m_conn = Connect(GetParam(), m_dir);
        m_table = testenv::uniqueName(QStringLiteral("imp"));
    }
    void TearDown() override
    {
        // Setting QV_KEEP_TABLES leaves the table in place. A failing drop is swallowed so it
        // cannot replace the test's own result.
        if (m_conn && m_conn->Connected() && !qEnvironmentVariableIsSet("QV_KEEP_TABLES")) {
            try {
                m_conn->ExecSQL(QStringLiteral("drop table ") + m_table);
            } catch (const std::exception &) {
            }
        }
    }

    QString Type(const char *t) const { return QString::fromLatin1(t); }
    void Exec(const QString &sql) { m_conn->ExecSQL(sql); }

    // Runs one import with a recording outputer writing the given log file.
    bool Run(TLobImportSession &task, TRecordingOutputer &out, const std::function<void(TLobImporter &)> &setup = {})
    {
        // The importer lives only inside Run, so its counts are copied into m_status for the
        // caller to check afterwards.
        TLobImporter importer(m_conn.get());
        importer.SetImportSession(&task);
        if (setup)
            setup(importer);
        // The outputer is bound to this importer's status and prepared before Execute starts.
        out.SetConvertStatus(&importer.Status());
        out.Prepare();
        const bool ok = importer.Execute();
        m_status.TotalCount = importer.Status().TotalCount;
        m_status.ProcessedCount = importer.Status().ProcessedCount;
        m_status.ErrorCount = importer.Status().ErrorCount;
        return ok;
    }

    // key text -> column values as bytes, read on a fresh connection so only committed rows show.
    QMap<QString, QList<QByteArray>> Rows(const QString &keyExpr, const QStringList &columns)
    {
        // A second connection shows only committed rows, not work still pending on m_conn.
        auto other = Connect(GetParam(), m_dir);
        TUniQuery q(other.get());
        q.SetSQL(QStringLiteral("select ") + keyExpr + u',' + columns.join(u',') + QStringLiteral(" from ") + m_table);
        q.Open();
        QMap<QString, QList<QByteArray>> rows;
        for (; !q.Eof(); q.Next()) {
            QList<QByteArray> values;
            // Index 0 is the key column, so the requested columns start at 1.
            for (int i = 1; i <= columns.size(); ++i)
                values << (q.Fields()[i].IsNull() ? QByteArray("<null>") : q.Fields()[i].AsBytes());
            // A repeated key keeps only the last row, because QMap::insert replaces the earlier
            // one.
            rows.insert(q.Fields()[0].AsString(), values);
        }
        return rows;
    }

    // The LOB column is always "data"; other settings stay at the session's defaults.
    void Fill(TLobImportSession &task, const QString &nameField, const QString &folder)
    {
        task.Table = m_table;
        task.LobField = QStringLiteral("data");
        task.NameField = nameField;
        task.LoadFolder = folder;
    }

    QString m_dir;
    std::unique_ptr<TUniConnection> m_conn;
    QString m_table;
    TConvertStatus m_status;
};

// Expected paths in messages and in the folder column use the platform's separators.
QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

}

TEST_P(LobImporterLive, InsertsTextNamesFolderAndExactBytes)
{
    const Backend &b = GetParam();
    // Insert mode, with subfolders and extensions kept, must store five files byte for byte:
    // binary, text with a BOM, UTF-16, empty and nested.
    Exec(QStringLiteral("create table %1 (name %2, data %3, folder %2)")
             .arg(m_table, Type(b.nameType), Type(b.blobType)));
    const QString in = m_dir + QStringLiteral("/in");
    const QByteArray binary = RandomBytes(70000, 1);
    const QByteArray bom = QByteArray("\xEF\xBB\xBFna\xC3\xAFve text\r\nline 2\r\n");
    const QByteArray utf16 = QByteArray("\xFF\xFEh\0i\0", 6);
    WriteFile(in + QStringLiteral("/a.bin"), binary);
    WriteFile(in + QStringLiteral("/b.txt"), bom);
    WriteFile(in + QStringLiteral("/c.final.txt"), utf16);
    WriteFile(in + QStringLiteral("/empty.dat"), QByteArray());
    WriteFile(in + QStringLiteral("/sub/d.bin"), RandomBytes(10, 2));
    // Not among the five rows, and not counted in "start 5".
    WriteFile(in + QStringLiteral("/.DS_Store"), "x");

    TLobImportSession task;
    Fill(task, QStringLiteral("name"), in);
    task.FolderField = QStringLiteral("folder");
    task.IncludeSubFolder = true;
    // Keeps the whole file name, so "c.final.txt" is not cut at its first dot.
    task.IncludeNameExt = true;
    TRecordingOutputer out;
    ASSERT_TRUE(Run(task, out));
    EXPECT_EQ(out.events, (QStringList{"start 5", "finish 5/5/0"}));

    const auto rows = Rows(QStringLiteral("name"), {QStringLiteral("data"), QStringLiteral("folder")});
    ASSERT_EQ(rows.size(), 5) << rows.keys().join(u' ').toStdString();
    EXPECT_EQ(rows.value(QStringLiteral("a.bin")).value(0), binary);
    EXPECT_EQ(rows.value(QStringLiteral("b.txt")).value(0), bom);
    EXPECT_EQ(rows.value(QStringLiteral("c.final.txt")).value(0), utf16);
    // The empty file is stored as empty bytes, not as NULL.
    EXPECT_EQ(rows.value(QStringLiteral("empty.dat")).value(0), QByteArray());
    EXPECT_EQ(rows.value(QStringLiteral("d.bin")).value(0), RandomBytes(10, 2));
    EXPECT_EQ(rows.value(QStringLiteral("a.bin")).value(1), Native(in).toUtf8());
    // The folder column holds each file's own folder, so d.bin records ".../sub" and not the load
    // folder.
    EXPECT_EQ(rows.value(QStringLiteral("d.bin")).value(1), Native(in + QStringLiteral("/sub")).toUtf8());
}

TEST_P(LobImporterLive, TextColumnKeepsTheBytesOfATextFileWithABom)
{
    const Backend &b = GetParam();
    // A text column is used here instead of a blob column; names are stored without the ".xml"
    // extension.
    Exec(QStringLiteral("create table %1 (name %2, data %3)").arg(m_table, Type(b.nameType), Type(b.clobType)));
    const QString in = m_dir + QStringLiteral("/in");
    const QByteArray bom = QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a>\xC3\xA9t\xC3\xA9</a>\r\n");
    WriteFile(in + QStringLiteral("/x.xml"), bom);
    WriteFile(in + QStringLiteral("/y.xml"), "plain\n");
    WriteFile(in + QStringLiteral("/z.xml"), QByteArray("\xFF\xFEh\0\xE9\0", 6)); // UTF-16: stored as its text
    TLobImportSession task;
    Fill(task, QStringLiteral("name"), in);
    task.Ext = QStringLiteral(".xml");
    TRecordingOutputer out;
    ASSERT_TRUE(Run(task, out));
    EXPECT_EQ(m_status.ErrorCount, 0) << out.errors.join(u'\n').toStdString();
    // b.bytesOf wraps the column so it reads back as hex, which shows the stored bytes exactly.
    const auto rows = Rows(QStringLiteral("name"), {QString::fromLatin1(b.bytesOf).arg(QStringLiteral("data"))});
    EXPECT_EQ(QByteArray::fromHex(rows.value(QStringLiteral("y")).value(0)), QByteArray("plain\n"));
    // The UTF-16 file reads back as its text in UTF-8, not as its raw bytes.
    EXPECT_EQ(QByteArray::fromHex(rows.value(QStringLiteral("z")).value(0)), QByteArray("h\xC3\xA9"));
    // The UTF-8 file with a BOM keeps its BOM bytes.
    EXPECT_EQ(QByteArray::fromHex(rows.value(QStringLiteral("x")).value(0)), bom);
}

// A text file is checked as UTF-8 as a whole: a long one with letters of
// two, three and four bytes across every slice boundary is stored exactly; a
// Latin-1 file, one that stops being UTF-8 late, or ends inside a letter, is
// never stored changed: where the column keeps any bytes (SQLite) it is kept
// as bytes, since such text would read back with replacement characters;
// elsewhere it is refused with its name.
TEST_P(LobImporterLive, LongTextFilesAreCheckedWholeAsUtf8)
{
    const Backend &b = GetParam();
    const QString label = QString::fromLatin1(b.label);
    Exec(QStringLiteral("create table %1 (name %2, data %3)").arg(m_table, Type(b.nameType), Type(b.clobType)));
    const QString in = m_dir + QStringLiteral("/in");
    // Letters of one to four bytes are cycled until the data passes 300000 bytes, so every slice
    // boundary falls at each offset within a letter.
    const QByteArray units[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    QByteArray letters;
    for (int i = 0; letters.size() < 300000; ++i)
        letters += units[i % 4];
    QByteArray late = letters;
    // The bad byte sits well past the start, so only a whole-file check can catch it.
    late[200001] = '\xFF';
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("letters"), letters},
        {QStringLiteral("late"), late},
        {QStringLiteral("cut"), letters + QByteArray("\xE2\x82")},
        {QStringLiteral("stray"), letters + QByteArray("\x80z")},
        {QStringLiteral("latin"), QByteArray("caf\xE9 latin1\r\n")},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        WriteFile(in + u'/' + it.key() + QStringLiteral(".txt"), it.value());
    TLobImportSession task;
    Fill(task, QStringLiteral("name"), in);
    TRecordingOutputer out;
    ASSERT_TRUE(Run(task, out));
    const auto rows = Rows(QStringLiteral("name"), {QString::fromLatin1(b.bytesOf).arg(QStringLiteral("data"))});
    EXPECT_EQ(QByteArray::fromHex(rows.value(QStringLiteral("letters")).value(0)), letters);
    const QStringList broken = {"late", "cut", "stray", "latin"};
    // SQLite keeps any bytes (as a blob value); every other kind refuses the file.
    const bool keepsAnyBytes = label == u"SQLite";
    for (const QString &name : broken) {
        const QString file = Native(in + u'/' + name + QStringLiteral(".txt"));
        if (keepsAnyBytes) {
            EXPECT_EQ(QByteArray::fromHex(rows.value(name).value(0)), files.value(name))
                << name.toStdString() << " stored changed";
        } else {
            EXPECT_FALSE(rows.contains(name)) << name.toStdString();
            // Matching the path followed by "\r\n" finds the single error for this file.
            const QStringList reported = out.errors.filter(file + QStringLiteral("\r\n"));
            ASSERT_EQ(reported.size(), 1) << name.toStdString() << " not reported";
            EXPECT_TRUE(reported[0].endsWith(
                QStringLiteral("not valid UTF-8 or UTF-16 text and cannot be stored in a text column")))
                << reported[0].toStdString();
        }
    }
    // Elsewhere all four broken files fail and only "letters" is stored.
    EXPECT_EQ(m_status.ErrorCount, keepsAnyBytes ? 0 : broken.size()) << out.errors.join(u'\n').toStdString();
    EXPECT_EQ(rows.size(), keepsAnyBytes ? 5 : 1);
    if (label == u"SQLite") {
        // Kept as they are: valid text as text, the others as bytes.
        auto other = Connect(b, m_dir);
        TUniQuery q(other.get());
        // SQLite's typeof shows whether each value was stored as text or as bytes.
        q.SetSQL(QStringLiteral("select name, typeof(data) from ") + m_table + QStringLiteral(" order by name"));
        q.Open();
        QStringList kinds;
        for (; !q.Eof(); q.Next())
            kinds << q.Fields()[0].AsString() + u'=' + q.Fields()[1].AsString();
        EXPECT_EQ(kinds, (QStringList{"cut=blob", "late=blob", "latin=blob", "letters=text", "stray=blob"}));
    } else if (label == u"PostgreSQL") {
        // On PostgreSQL the only errors are the four encoding failures.
        EXPECT_EQ(out.errors.size(), broken.size());
        for (const QString &e : out.errors)
            EXPECT_TRUE(e.endsWith(
                QStringLiteral("\r\nThe file is not valid UTF-8 or UTF-16 text and cannot be stored in a text column")))
                << e.toStdString();
    }
}

TEST_P(LobImporterLive, IntegerNamesAndTheirErrors)
{
    const Backend &b = GetParam();
    // The name column is an integer, so each file name must convert to a number.
    Exec(QStringLiteral("create table %1 (id %2, data %3)").arg(m_table, Type(b.intType), Type(b.blobType)));
    const QString in = m_dir + QStringLiteral("/in");
    WriteFile(in + QStringLiteral("/1_5.jpg"), "fifteen");
    WriteFile(in + QStringLiteral("/7.b.jpg"), "seven");
    WriteFile(in + QStringLiteral("/abc.jpg"), "bad");
    // Extensions match with case, so with "jpg" only three files count (start 3).
    WriteFile(in + QStringLiteral("/8.JPG"), "skipped: the extension's case differs");
    WriteFile(in + QStringLiteral("/9.png"), "skipped: other extension");
    TLobImportSession task;
    Fill(task, QStringLiteral("id"), in);
    task.Ext = QStringLiteral("jpg");
    task.IncludeNameExt = true; // numeric names lose their extension anyway
    const QString logFile = m_dir + QStringLiteral("/run.log");
    TRecordingOutputer out;
    out.SetFileName(logFile);
    ASSERT_TRUE(Run(task, out));
    EXPECT_EQ(out.events, (QStringList{"start 3", "error", "finish 3/2/1"}));
    ASSERT_EQ(out.errors.size(), 1);
    // Only "abc" fails; "1_5" is stored as 15 and "7.b" as 7.
    EXPECT_EQ(out.errors[0],
              Native(in + QStringLiteral("/abc.jpg")) + QStringLiteral("\r\n\"abc\" can not insert to field \"id\""));
    const auto rows = Rows(QStringLiteral("id"), {QStringLiteral("data")});
    EXPECT_EQ(rows.keys(), (QStringList{"15", "7"}));
    EXPECT_EQ(rows.value(QStringLiteral("15")).value(0), QByteArray("fifteen"));

    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Strips the "[yyyy-mm-dd hh?mm?ss?zzz] " prefix. The separators match any character.
    static const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d.\d\d.\d\d.\d{3}\] )"));
    // The log has three lines: the failing path with a timestamp, its message, and the summary
    // with a timestamp.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].remove(stamp), Native(in + QStringLiteral("/abc.jpg")));
    EXPECT_EQ(lines[1], QStringLiteral("\"abc\" can not insert to field \"id\""));
    EXPECT_EQ(lines[2].remove(stamp), QStringLiteral("2 records    Elapsed: 00:00:00.  1 rows can not convert."));
}

TEST_P(LobImporterLive, DateNamesParseOrFailTheFileNeverAsADefaultDate)
{
    const Backend &b = GetParam();
    Exec(QStringLiteral("create table %1 (d %2, data %3)").arg(m_table, Type(b.dateType), Type(b.blobType)));
    const QString in = m_dir + QStringLiteral("/in");
    WriteFile(in + QStringLiteral("/0 notadate.bin"), "x"); // first: no layout, the next name decides
    WriteFile(in + QStringLiteral("/2019-05-06.bin"), "may 6");
    WriteFile(in + QStringLiteral("/2019-05-07.bin"), "may 7");
    WriteFile(in + QStringLiteral("/2019-13-45.bin"), "no such day");
    WriteFile(in + QStringLiteral("/2020-02-30.bin"), "no such day either");
    WriteFile(in + QStringLiteral("/20190508.bin"), "other layout");
    TLobImportSession task;
    Fill(task, QStringLiteral("d"), in);
    TRecordingOutputer out;
    ASSERT_TRUE(Run(task, out));
    EXPECT_EQ(m_status.ProcessedCount, 2);
    EXPECT_EQ(m_status.ErrorCount, 4);
    const QString f0 = Native(in + QStringLiteral("/0 notadate.bin"));
    const QString f3 = Native(in + QStringLiteral("/2019-13-45.bin"));
    const QString f4 = Native(in + QStringLiteral("/2020-02-30.bin"));
    const QString f5 = Native(in + QStringLiteral("/20190508.bin"));
    // Errors follow file-name order. '-' sorts before '0', so "20190508" is reported before
    // "2020-02-30".
    EXPECT_EQ(
        out.errors,
        (QStringList{
            f0
                + QStringLiteral("\r\nThe file name \"0 notadate\" is not a date in a known format (file \"%1\").")
                      .arg(f0),
            f3
                + QStringLiteral("\r\nThe file name \"2019-13-45\" does not fit the date format \"yyyy-mm-dd\" of this "
                                 "run (file \"%1\").")
                      .arg(f3),
            f5
                + QStringLiteral("\r\nThe file name \"20190508\" does not fit the date format \"yyyy-mm-dd\" of this "
                                 "run (file \"%1\").")
                      .arg(f5),
            f4
                + QStringLiteral("\r\nThe file name \"2020-02-30\" is not a valid date in the format \"yyyy-mm-dd\" "
                                 "(file \"%1\"): Invalid argument to date encode: 2020-02-30 00:00:00")
                      .arg(f4),
        }));
    auto other = Connect(b, m_dir);
    TUniQuery q(other.get());
    q.SetSQL(QStringLiteral("select d, data from ") + m_table + QStringLiteral(" order by d"));
    q.Open();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.Fields()[0].AsDateTime().date().toString(Qt::ISODate) + u'='
                + QString::fromLatin1(q.Fields()[1].AsBytes());
    // Only the two valid names are stored, each with its own file.
    EXPECT_EQ(got, (QStringList{"2019-05-06=may 6", "2019-05-07=may 7"}));
}

TEST_P(LobImporterLive, UpdateMatchesRowsByNameAndSetsTheFolder)
{
    const Backend &b = GetParam();
    Exec(QStringLiteral("create table %1 (id %2, data %3, folder %4)")
             .arg(m_table, Type(b.intType), Type(b.blobType), Type(b.nameType)));
    Exec(QStringLiteral("insert into %1 (id) values (1)").arg(m_table));
    Exec(QStringLiteral("insert into %1 (id) values (2)").arg(m_table));
    Exec(QStringLiteral("insert into %1 (id, data) values (3, null)").arg(m_table));
    const QString in = m_dir + QStringLiteral("/in");
    const QByteArray one = RandomBytes(3000, 11);
    WriteFile(in + QStringLiteral("/1.dat"), one);
    WriteFile(in + QStringLiteral("/2.dat"), "two");
    WriteFile(in + QStringLiteral("/9.dat"), "no row"); // counts as processed
    TLobImportSession task;
    Fill(task, QStringLiteral("id"), in);
    task.ImportType = 1;
    task.FolderField = QStringLiteral("folder");
    TRecordingOutputer out;
    ASSERT_TRUE(Run(task, out));
    EXPECT_EQ(out.events, (QStringList{"start 3", "finish 3/3/0"}));
    const auto rows = Rows(QStringLiteral("id"), {QStringLiteral("data"), QStringLiteral("folder")});
    EXPECT_EQ(rows.keys(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(rows.value(QStringLiteral("1")), (QList<QByteArray>{one, Native(in).toUtf8()}));
    EXPECT_EQ(rows.value(QStringLiteral("2")), (QList<QByteArray>{"two", Native(in).toUtf8()}));
    EXPECT_EQ(rows.value(QStringLiteral("3")), (QList<QByteArray>{"<null>", "<null>"}));
}

TEST_P(LobImporterLive, SevenFailingFilesNeverTakeTheOthersWithThem)
{
    const Backend &b = GetParam();
    Exec(
        QStringLiteral("create table %1 (id %2 primary key, data %3)").arg(m_table, Type(b.intType), Type(b.blobType)));
    const QString in = m_dir + QStringLiteral("/in");
    // Ten files; seven of them hit a key that is already taken.
    for (int id = 10; id < 20; ++id) {
        WriteFile(in + QStringLiteral("/%1.bin").arg(id), RandomBytes(500, quint32(id)));
        if (id != 12 && id != 15 && id != 19)
            Exec(QStringLiteral("insert into %1 (id) values (%2)").arg(m_table).arg(id));
    }
    TCollectingAppender global;
    // Only error-level lines reach the collector.
    global.UseErrorLevel();
    TLog::GlobalLogger()->AddAppender(&global);
    TLobImportSession task;
    Fill(task, QStringLiteral("id"), in);
    TRecordingOutputer out;
    out.SetFileName(m_dir + QStringLiteral("/seven.log"));
    const bool ok = Run(task, out, [](TLobImporter &imp) { imp.CommitRowCount = 4; });
    // Removed right after the run, so the global logger holds no pointer to this local once the
    // test ends.
    TLog::GlobalLogger()->RemoveAppender(&global);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out.events.count(QStringLiteral("error")), 7);
    EXPECT_EQ(global.lines.size(), 5);
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 10/3/7"));
    for (const QString &e : out.errors)
        EXPECT_TRUE(e.startsWith(Native(in) + u'/') || e.startsWith(Native(in) + u'\\')) << e.toStdString();

    const auto rows = Rows(QStringLiteral("id"), {QStringLiteral("data")});
    EXPECT_EQ(rows.size(), 10);
    for (int id : {12, 15, 19})
        EXPECT_EQ(rows.value(QString::number(id)).value(0), RandomBytes(500, quint32(id))) << id;
    // A row that existed before the run keeps its NULL data.
    EXPECT_EQ(rows.value(QStringLiteral("10")).value(0), QByteArray("<null>"));

    QFile f(m_dir + QStringLiteral("/seven.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(f.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("3 records    Elapsed: 00:00:00.  7 rows can not convert.\r\n")))
        << text.toStdString();
}

TEST_P(LobImporterLive, NonStrictMysqlModeFailsANameOrValueTooLongInsteadOfCuttingIt)
{
    const Backend &b = GetParam();
    if (b.server != 'M')
        GTEST_SKIP() << "sql_mode is MySQL/MariaDB's";
    // Servers configured without strictness cut what does not fit and warn only.
    Exec(QStringLiteral("set session sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
    Exec(QStringLiteral("create table %1 (name varchar(8), data blob, folder varchar(300))").arg(m_table));
    const QString in = m_dir + QStringLiteral("/in");
    const QByteArray fits = RandomBytes(65535, 21);
    WriteFile(in + QStringLiteral("/fits.bin"), fits);
    WriteFile(in + QStringLiteral("/over.bin"), RandomBytes(65536, 22));
    WriteFile(in + QStringLiteral("/averylongname.bin"), "x");
    for (int importType : {0, 1}) {
        SCOPED_TRACE(importType);
        TLobImportSession task;
        Fill(task, QStringLiteral("name"), in);
        task.ImportType = importType;
        task.FolderField = QStringLiteral("folder");
        TRecordingOutputer out;
        ASSERT_TRUE(Run(task, out));
        EXPECT_EQ(out.events.last(), importType == 0 ? QStringLiteral("finish 3/1/2") : QStringLiteral("finish 3/2/1"));
        const auto rows = Rows(QStringLiteral("name"), {QStringLiteral("data")});
        EXPECT_EQ(rows.keys(), importType == 0 ? QStringList{"fits"} : (QStringList{"fits", "over"}));
        EXPECT_EQ(rows.value(QStringLiteral("fits")).value(0), fits);
        if (importType == 1) {
            EXPECT_EQ(rows.value(QStringLiteral("over")).value(0), QByteArray("<null>"));
        }
        // The connection's own mode is back for whatever runs on it next.
        TUniQuery q(m_conn.get());
        q.SetSQL(QStringLiteral("select @@session.sql_mode"));
        q.Open();
        EXPECT_EQ(q.Fields()[0].AsString(), QStringLiteral("NO_ENGINE_SUBSTITUTION"));
        q.Close();
        if (importType == 0) // the update run finds the names the insert run stored
            Exec(QStringLiteral("insert into %1 (name) values ('over')").arg(m_table));
    }
}

TEST_P(LobImporterLive, StopMidRunCommitsWhatWasReportedProcessed)
{
    const Backend &b = GetParam();
    Exec(QStringLiteral("create table %1 (name %2, data %3)").arg(m_table, Type(b.nameType), Type(b.blobType)));
    const QString in = m_dir + QStringLiteral("/in");
    for (int i = 0; i < 20; ++i)
        WriteFile(in + QStringLiteral("/f%1.bin").arg(i, 2, 10, QChar(u'0')), RandomBytes(100, quint32(i)));
    TLobImportSession task;
    Fill(task, QStringLiteral("name"), in);
    TRecordingOutputer out;
    TLobImporter *running = nullptr;
    out.onProgress = [&running](TConvertStatus &s) {
        // Reached only once, so Stop is queued a single time.
        if (s.ProcessedCount == 6)
            QTimer::singleShot(0, [&running] { running->Stop(); }); // as a Stop click arrives
    };
    ASSERT_TRUE(Run(task, out, [&running](TLobImporter &imp) {
        running = &imp;
        imp.CommitRowCount = 4;
        imp.CommitIntervalMs = 60000;
    }));
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 20/6/0"));
    const auto rows = Rows(QStringLiteral("name"), {QStringLiteral("data")});
    EXPECT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.value(QStringLiteral("f05")).value(0), RandomBytes(100, 5));
}

TEST_P(LobImporterLive, SettingsErrorsEndTheRunBeforeAnyFile)
{
    const Backend &b = GetParam();
    Exec(QStringLiteral("create table %1 (name %2, data %3, txt %2)").arg(m_table, Type(b.nameType), Type(b.blobType)));
    const QString in = m_dir + QStringLiteral("/in");
    WriteFile(in + QStringLiteral("/a.bin"), "a");
    const struct {
        std::function<void(TLobImportSession &)> change;
        QString message;
    } cases[] = {
        {[&](TLobImportSession &t) { t.LoadFolder = in + QStringLiteral("/missing"); },
         QStringLiteral("The folder \"%1\" does not exist.").arg(Native(in + QStringLiteral("/missing")))},
        {[&](TLobImportSession &t) { t.LoadFolder = TTaskSession::SelectADirectory; },
         QStringLiteral("No folder is set for the import.")},
        {[&](TLobImportSession &t) { t.LoadFolder.clear(); }, QStringLiteral("No folder is set for the import.")},
        {[&](TLobImportSession &t) { t.LoadFolder = in + QStringLiteral("/a.bin"); },
         QStringLiteral("\"%1\" is not a folder.").arg(Native(in + QStringLiteral("/a.bin")))},
        {[&](TLobImportSession &t) { t.NameField.clear(); }, QStringLiteral("No name column is set for the import.")},
    };
    for (const auto &c : cases) {
        // Each case starts from a valid session and changes one setting.
        TLobImportSession task;
        Fill(task, QStringLiteral("name"), in);
        c.change(task);
        TRecordingOutputer out;
        try {
            Run(task, out);
            ADD_FAILURE() << "no error for " << c.message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // An empty list shows the run ended before ConvertStart.
        EXPECT_TRUE(out.events.isEmpty());
    }

    // A missing column fails once, before the loop, also where the driver
    // checks a statement only when it first runs: the column types are read
    // with the folder column.
    TLobImportSession task;
    Fill(task, QStringLiteral("name"), in);
    // An unknown folder column raises EDatabaseError naming the column, with no rows and no
    // events.
    task.FolderField = QStringLiteral("nosuchcolumn");
    TRecordingOutputer out;
    try {
        Run(task, out);
        ADD_FAILURE() << "the run went on";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchcolumn"))) << e.message().toStdString();
    }
    EXPECT_TRUE(out.events.isEmpty());
    EXPECT_TRUE(Rows(QStringLiteral("name"), {QStringLiteral("data")}).isEmpty());

    // A LOB column of another type fails each file.
    TLobImportSession task2;
    Fill(task2, QStringLiteral("name"), in);
    // A LOB column of the name type lets the run succeed, but each file fails with "Data type is
    // not supported".
    task2.LobField = QStringLiteral("txt");
    TRecordingOutputer out2;
    EXPECT_TRUE(Run(task2, out2));
    ASSERT_EQ(out2.errors.size(), 1);
    EXPECT_TRUE(out2.errors[0].endsWith(QStringLiteral("\r\nData type is not supported")))
        << out2.errors[0].toStdString();
    EXPECT_TRUE(Rows(QStringLiteral("name"), {QStringLiteral("data")}).isEmpty());
}

TEST_P(LobImporterLive, ATransactionAStatementBeganStaysTheCallers)
{
    const Backend &b = GetParam();
    // ODBC is skipped.
    if (QByteArray(b.provider) == "ODBC")
        GTEST_SKIP() << "through ODBC each row commits on its own";
    Exec(QStringLiteral("create table %1 (name %2, data %3)").arg(m_table, Type(b.nameType), Type(b.blobType)));
    Exec(QStringLiteral("insert into %1 (name) values ('before')").arg(m_table));
    const QString in = m_dir + QStringLiteral("/in");
    for (int i = 0; i < 5; ++i)
        WriteFile(in + QStringLiteral("/f%1.bin").arg(i), RandomBytes(50, quint32(i)));
    // As the SQL window leaves it: the user's BEGIN and a change not yet committed.
    Exec(QStringLiteral("begin"));
    Exec(QStringLiteral("insert into %1 (name) values ('users')").arg(m_table));
    TLobImportSession task;
    Fill(task, QStringLiteral("name"), in);
    TRecordingOutputer out;
    ASSERT_TRUE(Run(task, out, [](TLobImporter &imp) { imp.CommitRowCount = 2; }));
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 5/5/0"));
    EXPECT_TRUE(m_conn->EngineInTransaction());
    EXPECT_EQ(Rows(QStringLiteral("name"), {QStringLiteral("data")}).keys(), QStringList{"before"})
        << "nothing committed behind the user's back";
    Exec(QStringLiteral("rollback"));
    EXPECT_EQ(Rows(QStringLiteral("name"), {QStringLiteral("data")}).keys(), QStringList{"before"});
}

// Each backend's label becomes the test-name suffix, so labels must be unique and valid test
// names.
INSTANTIATE_TEST_SUITE_P(Backends, LobImporterLive, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend> &info) { return std::string(info.param.label); });

TEST(LobImporterFiles, AFileRemovedDuringTheRunFailsAloneAndTheRestIsStored)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("gone"));
    auto conn = Connect(testenv::backend("SQLite"), dir);
    conn->ExecSQL(QStringLiteral("create table docs (name text, data blob)"));
    for (const char *name : {"a.bin", "b.bin", "c.bin"})
        WriteFile(dir + QStringLiteral("/in/") + QLatin1String(name), name);
    TLobImportSession task;
    task.Table = QStringLiteral("docs");
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("name");
    task.LoadFolder = dir + QStringLiteral("/in");
    TLobImporter importer(conn.get());
    importer.SetImportSession(&task);
    TRecordingOutputer out;
    out.onProgress = [&](TConvertStatus &s) {
        if (s.ProcessedCount == 1) // the folder was read before the loop
            QFile::remove(dir + QStringLiteral("/in/b.bin"));
    };
    out.SetConvertStatus(&importer.Status());
    out.Prepare();
    ASSERT_TRUE(importer.Execute());
    ASSERT_EQ(out.errors.size(), 1);
    const QString gone = Native(dir + QStringLiteral("/in/b.bin"));
    EXPECT_TRUE(out.errors[0].startsWith(gone + QStringLiteral("\r\nCannot open file \"") + gone))
        << out.errors[0].toStdString();
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 3/2/1"));
    TUniQuery q(conn.get());
    q.SetSQL(QStringLiteral("select count(*) from docs"));
    q.Open();
    EXPECT_EQ(q.Fields()[0].AsInteger(), 2);
}

static void CallerTransactionStaysTheCallers(const Backend &backend)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("own"));
    auto conn = Connect(backend, dir);
    const QString table = testenv::uniqueName(QStringLiteral("imp"));
    conn->ExecSQL(QStringLiteral("create table %1 (id integer primary key, data bytea)").arg(table));
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (2)").arg(table));
    for (const char *name : {"1.bin", "2.bin", "3.bin"})
        WriteFile(dir + QStringLiteral("/in/") + QLatin1String(name), name);
    TLobImportSession task;
    task.Table = table;
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("id");
    task.LoadFolder = dir + QStringLiteral("/in");
    conn->StartTransaction();
    {
        TLobImporter importer(conn.get());
        importer.SetImportSession(&task);
        TRecordingOutputer out;
        out.SetConvertStatus(&importer.Status());
        out.Prepare();
        ASSERT_TRUE(importer.Execute());
        EXPECT_EQ(out.events.last(), QStringLiteral("finish 3/2/1")); // 2 is taken
    }
    EXPECT_TRUE(conn->OwnTransactionOpen());
    auto count = [&](TUniConnection *c) {
        TUniQuery q(c);
        q.SetSQL(QStringLiteral("select count(*) from ") + table);
        q.Open();
        return q.Fields()[0].AsInteger();
    };
    auto other = Connect(backend, dir);
    EXPECT_EQ(count(conn.get()), 3);
    EXPECT_EQ(count(other.get()), 1) << "nothing committed behind the caller's back";
    conn->Rollback();
    EXPECT_EQ(count(conn.get()), 1);
    conn->ExecSQL(QStringLiteral("drop table ") + table);
}

// A failed row spoils a PostgreSQL transaction, also behind ODBC: each row
// keeps a savepoint of its own.
TEST(LobImporterFiles, ATransactionTheCallerOpenedStaysTheCallers)
{
    // Run once through the native driver and once through ODBC.
    for (const char *backend : {"PostgreSQL", "OdbcPostgres"}) {
        SCOPED_TRACE(backend);
        CallerTransactionStaysTheCallers(testenv::backend(backend));
    }
}
