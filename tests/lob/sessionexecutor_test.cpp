// The task runners between a task and its converter: what a failed run leaves
// in the outputer and the global log, the error report each asks for, a task
// of the other kind, and Stop during a run. The engine runs without the
// application object: its own factories are logged on to a fresh SQLite file.
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/UConvertOutputer.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobExportSessionExecutor.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImportSessionExecutor.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UOutputer.h"
#include "lob/UVarnellSessionObjectFactory.h"
#include "platform/Exceptions.h"
#include "shell/UApp.h"
#include "shell/UExceptionReport.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Outputer that records Output text and converter events as lines, with finish summed as
// total/processed/errors; on each progress step it runs an optional hook and may pump the event
// loop.
class RecordingOutputer : public TConvertOutputer {
public:
    QStringList outputs;
    QStringList events;
    std::function<void(TConvertStatus &)> onProgress;
    // Turning this off shows whether the engine alone would deliver queued events.
    bool letEventsThrough = true;
    void Output(const QString &text) override { outputs << text; }
    void ConvertStart(TConvertStatus &) override { events << QStringLiteral("start"); }
    void ConvertFinish(TConvertStatus &s) override
    {
        events << QStringLiteral("finish %1/%2/%3").arg(s.TotalCount).arg(s.ProcessedCount).arg(s.ErrorCount);
    }
    void ConvertError(TConvertStatus &s) override { events << QStringLiteral("error ") + s.ErrorLog; }
    // As the window's outputer does: events get through between items.
    void ConvertProgress(TConvertStatus &s) override
    {
        if (onProgress)
            onProgress(s);
        if (letEventsThrough)
            QCoreApplication::processEvents();
    }
};

// An outputer that cannot follow a conversion.
class PlainOutputer : public TOutputer {
public:
    void Prepare() override {}
};

// Builds a SQLite file with 20 rows, row00 to row19, holding one byte each from a to t. It logs
// the fixture's own proxy factories on to that file with no application object, so the executors
// the session factory creates run against it.
class SessionExecutor : public ::testing::Test {
protected:
    QString dir, db;
    TMemoryLogAppender errors;
    QStringList reports;
    TMultipleProxyDBObjectFactory dbFactory;
    TMultipleProxyLobObjectFactory lobFactory;
    // The session factory takes the two proxy factories declared above it; member order makes sure
    // they are built first.
    TVarnellSessionObjectFactory sessions{&dbFactory, &lobFactory};

    void SetUp() override
    {
        dir = testenv::makeTempDir(QStringLiteral("exec"));
        db = dir + QStringLiteral("/e.db");
        {
            QSqlDatabase c =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), testenv::uniqueName(QStringLiteral("e")));
            c.setDatabaseName(db);
            ASSERT_TRUE(c.open());
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(QStringLiteral("create table docs (name varchar(50) primary key, data blob)")));
            for (int i = 0; i < 20; ++i) {
                q.prepare(QStringLiteral("insert into docs values (?, ?)"));
                // For example, i = 3 gives the name row03 with data "d".
                q.addBindValue(QStringLiteral("row%1").arg(i, 2, 10, QChar(u'0')));
                q.addBindValue(QByteArray(1, char('a' + i)));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }
        // Each test runs without an application object, and TearDown checks that none was left
        // set.
        ASSERT_EQ(AppInstance, nullptr);
        dbFactory.SetDBType(QStringLiteral("SQLite"));
        lobFactory.SetDBType(QStringLiteral("SQLite"));
        // The DB factory logs on through its logon object with the file path as a parameter, so
        // the executors need no application object.
        ASSERT_TRUE(dbFactory.GetDBLogon()->LogonFromParams({QStringLiteral("sqlite_database=") + db}));

        // What the interactive program captures while it runs.
        errors.UseErrorLevel();
        TLog::GlobalLogger()->AddAppender(&errors);
        // Errors are captured and the report handler is replaced, so each test can count the
        // reports asked for; TearDown undoes all three steps in reverse order.
        TExceptionStat::BeginCapture();
        SetExceptionReportHandler([this](const QString &m) { reports << m; });
    }
    void TearDown() override
    {
        SetExceptionReportHandler({});
        TExceptionStat::EndCapture();
        TLog::GlobalLogger()->RemoveAppender(&errors);
        EXPECT_EQ(AppInstance, nullptr);
    }

    int rowCount()
    {
        // Counts the rows on its own uniquely named connection and returns -1 if it cannot open or
        // query.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), testenv::uniqueName(QStringLiteral("c")));
        c.setDatabaseName(db);
        int n = -1;
        if (c.open()) {
            QSqlQuery q(c);
            if (q.exec(QStringLiteral("select count(*) from docs")) && q.next())
                n = q.value(0).toInt();
        }
        return n;
    }

    void fillImport(TLobImportSession &task, const QString &folder)
    {
        task.Table = QStringLiteral("docs");
        task.LobField = QStringLiteral("data");
        task.NameField = QStringLiteral("name");
        task.LoadFolder = folder;
    }
    void fillExport(TLobExportSession &task, const QString &table, const QString &folder)
    {
        task.Table = table;
        task.LobField = QStringLiteral("data");
        task.NameField = QStringLiteral("name");
        // With these settings the exported files end in .bin, as row03.bin shows further down.
        task.ExtType = 1;
        task.Ext = QStringLiteral("bin");
        task.UnloadFolder = folder;
        // The output folder is made up front, so an empty listing later means nothing was written
        // rather than no folder.
        QDir().mkpath(folder);
    }
};

}

// A run that raises: its message goes to the outputer, "In <executor>.Execute,
// <message>" to the global log at error level, the report is asked for once,
// and Execute says False.
TEST_F(SessionExecutor, AFailedRunIsLoggedOutputAndReported)
{
    // The import reads a folder that does not exist and the export a table that does not exist, so
    // both runs raise.
    const QString missing = dir + QStringLiteral("/missing");
    TLobImportSession importTask;
    fillImport(importTask, missing);
    TLobExportSession exportTask;
    fillExport(exportTask, QStringLiteral("nosuchtable"), dir + QStringLiteral("/out"));

    struct Case {
        const char *what;
        std::function<std::unique_ptr<TSessionExecutor>()> make;
        TTaskSession *task;
        QString logPrefix;
        QString report;
    } cases[] = {
        {"import", [this]() -> std::unique_ptr<TSessionExecutor> { return sessions.CreateImportExecutor(); },
         &importTask, QStringLiteral("In TLobImportSessionExecutor.Execute, "),
         QStringLiteral("Lob Import Has Exception.")},
        {"export", [this]() -> std::unique_ptr<TSessionExecutor> { return sessions.CreateExportExecutor(); },
         &exportTask, QStringLiteral("In TLobExportSessionExecutor.Execute, "),
         QStringLiteral("Lob Export Has Exception.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        errors.Clear();
        reports.clear();
        auto executor = c.make();
        RecordingOutputer out;
        executor->SetSession(c.task);
        executor->SetOutputer(&out);
        // Execute catches the error and returns false rather than letting it through.
        EXPECT_FALSE(executor->Execute());

        // Exactly one message reaches the outputer, and the single error log line ends with the
        // executor's prefix followed by that same message.
        ASSERT_EQ(out.outputs.size(), 1);
        const QString message = out.outputs.first();
        EXPECT_FALSE(message.isEmpty());
        ASSERT_EQ(errors.Lines.size(), 1) << errors.GetText().toStdString();
        EXPECT_TRUE(errors.Lines.first().endsWith(c.logPrefix + message)) << errors.Lines.first().toStdString();
        EXPECT_EQ(reports, QStringList{c.report});
        EXPECT_FALSE(TExceptionStat::HasErrors()) << "reported errors are cleared";
    }
    // Neither failed run wrote a file or a row.
    EXPECT_TRUE(QDir(dir + QStringLiteral("/out")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(rowCount(), 20);
}

// Items that fail inside a run that completes: True, and the report is asked
// for because the converter logged them; a clean run asks for none.
TEST_F(SessionExecutor, ItemErrorsAskForTheReportACleanRunDoesNot)
{
    const QString in = dir + QStringLiteral("/in");
    testenv::writeFile(in + QStringLiteral("/row03"), "taken"); // the name is a key already stored
    testenv::writeFile(in + QStringLiteral("/new1"), "n");
    TLobImportSession task;
    fillImport(task, in);
    auto executor = sessions.CreateImportExecutor();
    RecordingOutputer out;
    executor->SetSession(&task);
    executor->SetOutputer(&out);
    EXPECT_TRUE(executor->Execute());
    // Two files, one stored and one failed on its taken key, and Execute still returns true.
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 2/1/1"));
    // One report is asked for because the item error was logged.
    EXPECT_EQ(reports, QStringList{QStringLiteral("Lob Import Has Exception.")});
    EXPECT_EQ(rowCount(), 21);

    reports.clear();
    TLobExportSession exportTask;
    fillExport(exportTask, QStringLiteral("docs"), dir + QStringLiteral("/out"));
    auto exporter = sessions.CreateExportExecutor();
    RecordingOutputer out2;
    exporter->SetSession(&exportTask);
    exporter->SetOutputer(&out2);
    EXPECT_TRUE(exporter->Execute());
    // 21 rows: the 20 from setup plus new1.
    EXPECT_EQ(out2.events.last(), QStringLiteral("finish 21/21/0"));
    EXPECT_TRUE(out2.outputs.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    // row03 keeps its original byte "d", so the failed import did not overwrite it.
    EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/out/row03.bin")), QByteArray("d"));
}

// A task of the other kind, or an outputer that cannot follow a conversion,
// is refused before anything runs.
TEST_F(SessionExecutor, AWrongTaskOrOutputerRunsNothing)
{
    TLobImportSession importTask;
    fillImport(importTask, dir);
    TLobExportSession exportTask;
    fillExport(exportTask, QStringLiteral("docs"), dir + QStringLiteral("/out"));
    // The same two executors are reused across cases, so a refused run must leave them ready for
    // the next SetSession.
    auto importer = sessions.CreateImportExecutor();
    auto exporter = sessions.CreateExportExecutor();
    RecordingOutputer out;
    PlainOutputer plain;

    struct Case {
        const char *what;
        TSessionExecutor *executor;
        TTaskSession *task;
        TOutputer *outputer;
        QString message;
    } cases[] = {
        {"export task to the importer", importer.get(), &exportTask, &out,
         QStringLiteral("Invalid class typecast: the task is not an import task")},
        {"import task to the exporter", exporter.get(), &importTask, &out,
         QStringLiteral("Invalid class typecast: the task is not an export task")},
        {"no task", importer.get(), nullptr, &out,
         QStringLiteral("Invalid class typecast: the task is not an import task")},
        {"plain outputer", exporter.get(), &exportTask, &plain,
         QStringLiteral("Invalid class typecast: the outputer of TLobExportSessionExecutor is not a TConvertOutputer")},
    };
    // Each wrong pairing makes Execute throw EConvertError before any work starts; a null task
    // counts as the wrong kind.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.executor->SetSession(c.task);
        c.executor->SetOutputer(c.outputer);
        try {
            c.executor->Execute();
            ADD_FAILURE() << "ran";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Nothing ran: no events, no output, no files, no new rows, and nothing logged or reported.
    EXPECT_TRUE(out.events.isEmpty());
    EXPECT_TRUE(out.outputs.isEmpty());
    EXPECT_TRUE(QDir(dir + QStringLiteral("/out")).isEmpty());
    EXPECT_EQ(rowCount(), 20);
    EXPECT_TRUE(errors.Lines.isEmpty()) << errors.GetText().toStdString();
    EXPECT_TRUE(reports.isEmpty());
}

// Stop from a click handled inside the run ends it after the current item:
// the run counts as ended normally, and only the items before it are done.
TEST_F(SessionExecutor, StopEndsTheRunAfterTheCurrentItem)
{
    const QString in = dir + QStringLiteral("/in");
    // 20 new files, new00 to new19, none of which clash with the stored names.
    for (int i = 0; i < 20; ++i)
        testenv::writeFile(in + QStringLiteral("/new%1").arg(i, 2, 10, QChar(u'0')), "x");
    TLobImportSession importTask;
    fillImport(importTask, in);
    TLobExportSession exportTask;
    fillExport(exportTask, QStringLiteral("docs"), dir + QStringLiteral("/out"));

    auto importer = sessions.CreateImportExecutor();
    auto exporter = sessions.CreateExportExecutor();
    struct Case {
        const char *what;
        TSessionExecutor *executor;
        TTaskSession *task;
        QString finish;
    } cases[] = {
        {"import", importer.get(), &importTask, QStringLiteral("finish 20/6/0")},
        {"export", exporter.get(), &exportTask, QStringLiteral("finish 26/6/0")}, // 20 rows and the 6 imported
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOutputer out;
        // After the sixth item a zero-delay timer posts Stop; the processEvents in the same
        // progress call delivers it, and the run ends after its current item.
        out.onProgress = [&c](TConvertStatus &s) {
            if (s.ProcessedCount == 6)
                QTimer::singleShot(0, [&c] { c.executor->Stop(); });
        };
        c.executor->SetSession(c.task);
        c.executor->SetOutputer(&out);
        // A stopped run still returns true and finishes with ProcessedCount at 6.
        EXPECT_TRUE(c.executor->Execute());
        EXPECT_EQ(out.events.last(), c.finish);
        EXPECT_EQ(c.executor->Status()->ProcessedCount, 6);
    }
    // 6 imported rows on top of 20, and 6 exported files.
    EXPECT_EQ(rowCount(), 26);
    EXPECT_EQ(QDir(dir + QStringLiteral("/out")).entryList(QDir::Files).size(), 6);
    EXPECT_TRUE(reports.isEmpty());
}

// The engine itself lets no events through (the command line does not pay
// for it): a Stop posted during a run whose outputer does not either is
// handled only after the run has ended.
TEST_F(SessionExecutor, TheEngineLetsNoEventsThrough)
{
    TLobExportSession task;
    fillExport(task, QStringLiteral("docs"), dir + QStringLiteral("/out"));
    auto exporter = sessions.CreateExportExecutor();
    RecordingOutputer out;
    out.letEventsThrough = false;
    bool delivered = false;
    // Stop is posted after the first exported item, but with this outputer not pumping events it
    // waits in the queue.
    out.onProgress = [&](TConvertStatus &s) {
        if (s.ProcessedCount == 1)
            QTimer::singleShot(0, [&] {
                delivered = true;
                exporter->Stop();
            });
    };
    exporter->SetSession(&task);
    exporter->SetOutputer(&out);
    EXPECT_TRUE(exporter->Execute());
    EXPECT_FALSE(delivered);
    // All 20 rows are exported because the posted Stop was never seen.
    EXPECT_EQ(out.events.last(), QStringLiteral("finish 20/20/0"));
    // Only this explicit pump delivers the Stop, after Execute has returned.
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered);
}
